# Precompiled headers: three shared sets, each compiled once by a small donor target and
# reused by every target of its group. Parsing Qt and the standard library is most of the
# cost of a translation unit, so each set holds only the headers that most files of its
# group include anyway; a header used by a few files stays out, since every file pays for
# loading the whole set. Project headers stay out too, because touching one would rebuild
# everything. docs/ARCHITECTURE.md says when to add a header.
#
# A reused header is only valid when the compile flags match, so each donor links what its
# group links; GCC warns (-Winvalid-pch) and parses the headers normally when they don't.

set(QUILLMOOR_PCH_CORE
    <QByteArray> <QCoreApplication> <QDateTime> <QHash> <QList> <QLocale> <QObject>
    <QString> <QStringList> <QUuid> <QVariant>
    <algorithm> <array> <cstdint> <functional> <memory> <optional> <utility>)

set(QUILLMOOR_PCH_WIDGETS ${QUILLMOOR_PCH_CORE}
    <QApplication> <QBoxLayout> <QIcon> <QLabel> <QPushButton> <QWidget>)

set(QUILLMOOR_PCH_TESTS ${QUILLMOOR_PCH_CORE}
    <gtest/gtest.h> "${PROJECT_SOURCE_DIR}/tests/support/QtPrinters.h")

# quillmoor_pch_donor(<group> HEADERS ... LINKS ...)
# The target pch_<group> that compiles the set once.
function(quillmoor_pch_donor group)
    cmake_parse_arguments(ARG "" "" "HEADERS;LINKS" ${ARGN})
    set(source "${PROJECT_BINARY_DIR}/pch/pch_${group}.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "// Compiles the ${group} headers once.\n")
    add_library(pch_${group} OBJECT "${source}")
    set_target_properties(pch_${group} PROPERTIES AUTOMOC OFF)
    target_link_libraries(pch_${group} PRIVATE ${ARG_LINKS})
    target_precompile_headers(pch_${group} PRIVATE ${ARG_HEADERS})
endfunction()

# quillmoor_use_pch(<target> <group>)
function(quillmoor_use_pch target group)
    target_precompile_headers(${target} REUSE_FROM pch_${group})
endfunction()

# The widgets set only for targets that link Qt6::Widgets themselves: the set was compiled
# with the Widgets and Gui defines, and GCC refuses it where one of them is missing. The core
# set suits every target, since extra Qt defines do not touch it.
function(quillmoor_pch_group out)
    if("Qt6::Widgets" IN_LIST ARGN)
        set(${out} widgets PARENT_SCOPE)
    else()
        set(${out} core PARENT_SCOPE)
    endif()
endfunction()

# quillmoor_skip_pch_for_moc_collections(<folder>)
# AUTOMOC's collection file of each target in <folder> and below compiles without the
# precompiled headers. Our sources include their own moc files, so nearly every collection is
# empty, and loading a 130 MB header set for an empty file cost more than the rest of it; the
# few that hold a header-only interface's moc code parse their headers themselves.
function(quillmoor_skip_pch_for_moc_collections folder)
    get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(automoc ${target} AUTOMOC)
        get_target_property(binary_dir ${target} BINARY_DIR)
        if(automoc)
            set_source_files_properties("${binary_dir}/${target}_autogen/mocs_compilation.cpp"
                TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
    get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        quillmoor_skip_pch_for_moc_collections("${subfolder}")
    endforeach()
endfunction()
