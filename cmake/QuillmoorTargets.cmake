# Small helpers shared by every folder's CMakeLists.txt.

# quillmoor_library(<name> SOURCES ... [PUBLIC_LINKS ...] [PRIVATE_LINKS ...])
# A static library whose headers are included by path from the project root
# ("core/values/Money.h").
function(quillmoor_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    quillmoor_pch_group(group ${ARG_PUBLIC_LINKS} ${ARG_PRIVATE_LINKS})
    quillmoor_use_pch(${name} ${group})
endfunction()

# quillmoor_test(<name> SOURCES ... [LINKS ...] [LABELS ...] [WIDGETS])
# One GoogleTest executable per folder; WIDGETS gives it a QApplication instead
# of a QCoreApplication. Tests are listed when ctest runs, so that discovery sees
# the same environment as the tests themselves.
function(quillmoor_test name)
    cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LINKS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_WIDGETS)
        target_link_libraries(${name} PRIVATE tests_main_widgets)
    else()
        target_link_libraries(${name} PRIVATE tests_main_core)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} tests_support)
    quillmoor_use_pch(${name} tests)
    # Rows are named by the tests themselves; printed values would put addresses in the names.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES TIMEOUT 600 LABELS "${ARG_LABELS}")
endfunction()

# quillmoor_benchmark(<name> [CORE_MAIN | WIDGETS_MAIN] SOURCES ... [LINKS ...])
function(quillmoor_benchmark name)
    cmake_parse_arguments(ARG "CORE_MAIN;WIDGETS_MAIN" "" "SOURCES;LINKS" ${ARGN})
    if(ARG_CORE_MAIN)
        list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/bench/support/CoreBenchMain.cpp)
    endif()
    if(ARG_WIDGETS_MAIN)
        list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/bench/support/WidgetsBenchMain.cpp)
        list(APPEND ARG_LINKS Qt6::Widgets)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark Qt6::Core)
    quillmoor_pch_group(group ${ARG_LINKS})
    quillmoor_use_pch(${name} ${group})
endfunction()

# quillmoor_depend_on_programs(<target> <folder>)
# Makes <target> build every executable defined in <folder> and below, however it was
# added, so that scripts/test and scripts/bench build exactly what they run.
function(quillmoor_depend_on_programs target folder)
    get_property(programs DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(program IN LISTS programs)
        get_target_property(type ${program} TYPE)
        if(type STREQUAL "EXECUTABLE")
            add_dependencies(${target} ${program})
        endif()
    endforeach()
    get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        quillmoor_depend_on_programs(${target} "${subfolder}")
    endforeach()
endfunction()

# quillmoor_assistant_link_program(<name> <source>)
# A program that serves the app's assistant side in its own process and drives it through the
# built relay (bench/support/AssistantLink.h): the assistant benchmarks and their small check.
function(quillmoor_assistant_link_program name source)
    find_package(QCoro6 REQUIRED COMPONENTS Core)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ui_models_assistant ui_models_assistant_host
        ui_models_documents ui_models_navigation core_assistant core_documents core_model
        core_store core_values Qt6::Widgets QCoro6::Core)
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
    target_compile_definitions(${name} PRIVATE QUILLMOOR_BENCH_RELAY="$<TARGET_FILE:quillmoor-mcp>")
    add_dependencies(${name} quillmoor-mcp)
endfunction()
