#include "ui/pdf/ColourGlyphs.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

QPDFObjectHandle entry(QPDFObjectHandle dictionary, const std::string &key)
{
    return dictionary.isDictionary() ? dictionary.getKey(key) : QPDFObjectHandle::newNull();
}

// A Type 3 font that paints pictures: how the engine writes a colour font. Its glyphs have no
// outlines, so nothing else on the page draws them.
bool paintsPictures(QPDFObjectHandle font)
{
    if (!entry(font, "/Subtype").isNameAndEquals("/Type3"))
        return false;
    QPDFObjectHandle xobjects = entry(entry(font, "/Resources"), "/XObject");
    if (!xobjects.isDictionary())
        return false;
    for (auto &[name, xobject] : xobjects.ditems()) {
        if (xobject.isStream() && xobject.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
            return true;
    }
    return false;
}

// What a content stream's resources say about its colour text.
struct Resources
{
    std::set<std::string> pictureFonts;
    // The fill opacity (/ca) of each graphics state that sets one.
    std::map<std::string, double> fillOpacities;
};

Resources resourcesOf(QPDFObjectHandle resources)
{
    Resources found;
    QPDFObjectHandle fonts = entry(resources, "/Font");
    if (fonts.isDictionary()) {
        for (auto &[name, font] : fonts.ditems()) {
            if (paintsPictures(font))
                found.pictureFonts.insert(name);
        }
    }
    QPDFObjectHandle states = entry(resources, "/ExtGState");
    if (states.isDictionary()) {
        for (auto &[name, state] : states.ditems()) {
            QPDFObjectHandle opacity = entry(state, "/ca");
            if (opacity.isNumber())
                found.fillOpacities[name] = opacity.getNumericValue();
        }
    }
    return found;
}

// Sets the fill opacity to 1 around each text showing operator that shows a font of pictures at
// opacity 0, and back to 0 after it. Graphics state operators may stand inside a text object.
class OpaqueColourText final : public QPDFObjectHandle::TokenFilter
{
public:
    OpaqueColourText(Resources resources, std::string opaque, std::string transparent)
        : m_resources(std::move(resources))
        , m_opaque(std::move(opaque))
        , m_transparent(std::move(transparent))
    { }

    void handleToken(const QPDFTokenizer::Token &token) override
    {
        if (token.getType() == QPDFTokenizer::tt_eof)
            return;
        if (token.getType() != QPDFTokenizer::tt_word) {
            m_operands.push_back(token);
            return;
        }
        const std::string &op = token.getValue();
        const State &state = m_states.back();
        const bool hidden = (op == "Tj" || op == "TJ" || op == "'" || op == "\"")
            && state.fillOpacity == 0.0 && m_resources.pictureFonts.count(state.font) > 0;
        apply(op);
        if (hidden)
            write(" " + m_opaque + " gs");
        writeOperands();
        writeToken(token);
        if (hidden)
            write(" " + m_transparent + " gs");
    }

    void handleEOF() override { writeOperands(); }

private:
    // The part of the graphics state this follows.
    struct State
    {
        double fillOpacity = 1.0;
        std::string font;
    };

    void apply(const std::string &op)
    {
        if (op == "q") {
            m_states.push_back(m_states.back());
        } else if (op == "Q") {
            if (m_states.size() > 1)
                m_states.pop_back();
        } else if (op == "gs") {
            const auto opacity = m_resources.fillOpacities.find(lastName());
            if (opacity != m_resources.fillOpacities.end())
                m_states.back().fillOpacity = opacity->second;
        } else if (op == "Tf") {
            m_states.back().font = lastName();
        }
    }

    std::string lastName() const
    {
        for (auto token = m_operands.rbegin(); token != m_operands.rend(); ++token) {
            if (token->getType() == QPDFTokenizer::tt_name)
                return token->getValue();
        }
        return {};
    }

    void writeOperands()
    {
        for (const QPDFTokenizer::Token &operand : m_operands)
            writeToken(operand);
        m_operands.clear();
    }

    const Resources m_resources;
    const std::string m_opaque;
    const std::string m_transparent;
    // The tokens since the last operator, white space among them.
    std::vector<QPDFTokenizer::Token> m_operands;
    // A form starts from the state it is drawn in, taken as opaque: the engine sets the
    // opacity of its text in the same stream.
    std::vector<State> m_states {State()};
};

// Filters the content of a page or form when it may show colour text at opacity 0.
void showIn(QPDFPageObjectHelper content, QPDFObjectHandle resources)
{
    const Resources found = resourcesOf(resources);
    bool transparent = false;
    for (const auto &[name, opacity] : found.fillOpacities)
        transparent = transparent || opacity == 0.0;
    if (found.pictureFonts.empty() || !transparent)
        return;
    QPDFObjectHandle states = resources.getKey("/ExtGState");
    int suffix = 1;
    const std::string opaqueName = resources.getUniqueResourceName("/ColourShown", suffix);
    states.replaceKey(opaqueName, QPDFObjectHandle::parse("<< /Type /ExtGState /ca 1 >>"));
    const std::string transparentName = resources.getUniqueResourceName("/ColourHidden", suffix);
    states.replaceKey(transparentName, QPDFObjectHandle::parse("<< /Type /ExtGState /ca 0 >>"));
    content.addContentTokenFilter(
        std::make_shared<OpaqueColourText>(found, opaqueName, transparentName));
}

} // namespace

void ColourGlyphs::show(QPDF &pdf)
{
    // A form drawn on several pages is filtered once.
    std::set<QPDFObjGen> forms;
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        page.forEachFormXObject(
            true, [&forms](QPDFObjectHandle &form, QPDFObjectHandle &, const std::string &) {
                if (forms.insert(form.getObjGen()).second)
                    showIn(QPDFPageObjectHelper(form), form.getDict().getKey("/Resources"));
            });
        showIn(page, page.getAttribute("/Resources", false));
    }
}
