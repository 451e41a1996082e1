/*
 * Builds a .docx from a template by copying filled items of the template body into a separate
 * output document. Impl::load reads the package and parses word/document.xml. It then finds the
 * bookmarked items and their field specs, reads the text width from the section properties, and
 * registers header and footer fields. Finally it gives the media set the relationship ids already
 * in use and clones the template's skeleton with an empty body into out. setText and setNumber
 * store values in the clipboard per item and field, and paste uses up an item's values while
 * appending one filled copy of its blocks. save prints out with the section properties briefly
 * appended, refills every header and footer part from the original text, and writes a new package
 * through the media set.
 */
#include "export/docx/TemplateMerger.h"

#include <QDir>
#include <QFileInfo>

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "export/docx/HtmlToWordML.h"
#include "export/docx/Media.h"
#include "export/docx/Package.h"
#include "export/docx/TemplateFields.h"
#include "export/docx/WordML.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

namespace docx {
namespace {

const char* const kDocumentPart = "word/document.xml";
const char* const kDocumentRels = "word/_rels/document.xml.rels";
const char* const kContentTypes = "[Content_Types].xml";
// Item names kept for header and footer fields: findItems keeps bookmarks with these names
// although they start with '_', paste refuses them, and save reads their clipboard values.
const char* const kHeaderItem = "_header";
const char* const kFooterItem = "_footer";
// A page's text width when the template does not tell: 6 inches.
constexpr long kDefaultTextWidth = 6L * 914400;

std::string utf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

// Clears doc first so a reused document holds only the new text; true also means a root element
// exists, so callers may dereference RootElement() right away.
bool parse(XMLDocument& doc, const std::string& text)
{
    doc.Clear();
    return doc.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS && doc.RootElement();
}

std::string print(const XMLDocument& doc)
{
    // Compact printing adds no indentation whitespace; CStrSize counts the terminating null, hence
    // the minus one below.
    tinyxml2::XMLPrinter printer(nullptr, true);
    doc.Print(&printer);
    return std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

// Only paragraphs, tables and structured document tags are copied as an item's blocks; other body
// children, such as body-level bookmark markers or w:sectPr, are left out.
bool isBlock(const XMLElement* e)
{
    return std::strcmp(e->Name(), "w:p") == 0 || std::strcmp(e->Name(), "w:tbl") == 0 ||
           std::strcmp(e->Name(), "w:sdt") == 0;
}

// The bookmarks (name -> id) that start inside e (or are e), and the ids of
// those that end there.
void bookmarksOf(XMLElement* e, std::vector<std::pair<std::string, std::string>>& starts,
                 std::vector<std::string>& ends)
{
    // Depth-first walk with an explicit stack, so visiting order is not document order; a start
    // without both id and name, or an end without id, is ignored.
    std::vector<XMLElement*> stack{e};
    while (!stack.empty()) {
        XMLElement* x = stack.back();
        stack.pop_back();
        const char* id = x->Attribute("w:id");
        if (std::strcmp(x->Name(), "w:bookmarkStart") == 0 && id && x->Attribute("w:name"))
            starts.emplace_back(x->Attribute("w:name"), id);
        else if (std::strcmp(x->Name(), "w:bookmarkEnd") == 0 && id)
            ends.emplace_back(id);
        for (XMLElement* c = x->FirstChildElement(); c; c = c->NextSiblingElement())
            stack.push_back(c);
    }
}

// blocks point into tpl and stay valid while tpl lives; fields is keyed by field name, so a field
// used twice keeps the spec of the last site seen. Header and footer items have fields but no
// blocks.
struct Item {
    std::vector<XMLElement*> blocks;  // in the template document
    std::map<std::string, FieldSpec> fields;
};

// The raw text is kept so that each save parses a fresh copy, and filling one save never changes
// what the next save starts from.
struct Header {
    std::string part;
    std::string item;  // "_header" or "_footer"
    std::string text;  // the part as the template has it
};

}  // namespace

// tpl owns every Item block and sectPr, so it must outlive them; out is the document built so far
// and outBody its w:body. clipboard maps item to field to value and holds values until paste or
// save.
struct TemplateMerger::Impl {
    bool loaded = false;
    Package package;
    XMLDocument tpl;
    XMLDocument out;
    XMLElement* outBody = nullptr;
    const XMLElement* sectPr = nullptr;  // in tpl
    std::map<std::string, Item> items;
    std::vector<Header> headers;
    std::map<std::string, std::map<std::string, FieldValue>> clipboard;
    std::unique_ptr<MediaSet> media;
    // In EMU; stays 6 inches unless load finds page width and both side margins giving a positive
    // difference.
    long textWidth = kDefaultTextWidth;

    bool load(const QString& path, std::string& err);
    bool findItems(XMLElement* body, std::string& err);
    void readHeaders();
    void prepareOutput(const XMLElement* tplRoot);
    bool check(const std::string& item, const std::string& field, std::string& err) const;
    bool paste(const std::string& item, std::string& err);
    void fillPicture(XMLElement* docPr, const FieldValue* value);
    void fillHtml(XMLElement* fld, const FieldValue* value);
    bool save(const QString& path, std::string& err);
};

TemplateMerger::TemplateMerger() : d_(std::make_unique<Impl>()) {}
TemplateMerger::~TemplateMerger() = default;

bool TemplateMerger::setCodePage(const std::string& name, std::string& err)
{
    // Drops hyphens and uppercases, so "utf-8", "UTF-8" and "utf8" all become "UTF8" and succeed;
    // any other name fails and changes no state.
    const QString n = QString::fromUtf8(name.c_str()).remove(QLatin1Char('-')).toUpper();
    if (n == QLatin1String("UTF8"))
        return true;
    err = "不支持的代码页：" + name;
    return false;
}

bool TemplateMerger::load(const QString& path, std::string& err)
{
    // A fresh Impl first, so no items, values or pasted blocks of an earlier template survive; on
    // failure it is replaced again so a half-loaded state is not kept and check reports that no
    // template is loaded.
    d_ = std::make_unique<Impl>();
    if (!d_->load(path, err)) {
        d_ = std::make_unique<Impl>();
        return false;
    }
    return true;
}

bool TemplateMerger::Impl::load(const QString& path, std::string& err)
{
    std::string why;
    if (!package.read(path, why)) {
        err = "无法打开模板 " + utf8(path) + "：" + why;
        return false;
    }
    if (!package.has(kDocumentPart) || !parse(tpl, package.bytes(kDocumentPart))) {
        err = "模板 " + utf8(path) + " 不是有效的 Word 文档";
        return false;
    }
    XMLElement* body = tpl.RootElement()->FirstChildElement("w:body");
    if (!body) {
        err = "模板 " + utf8(path) + " 没有正文";
        return false;
    }
    if (!findItems(body, err))
        return false;
    // The last w:sectPr of the body, pointing into tpl; save clones it into the output.
    sectPr = body->LastChildElement("w:sectPr");
    if (sectPr) {
        const XMLElement* size = sectPr->FirstChildElement("w:pgSz");
        const XMLElement* margins = sectPr->FirstChildElement("w:pgMar");
        if (size && margins) {
            // Example: w:w 11906 with left and right margins of 1800 each gives 8306 twips, then
            // times kEmuPerTwip. Missing attributes read as 0, so a missing page width gives a
            // non-positive value and the default stays.
            const long twips = size->IntAttribute("w:w") - margins->IntAttribute("w:left") -
                               margins->IntAttribute("w:right");
            if (twips > 0)
                textWidth = twips * kEmuPerTwip;
        }
    }
    readHeaders();

    // Collects the relationship ids the document part already uses for the media set; a missing or
    // unparsable rels part gives an empty set.
    std::set<std::string> ids;
    XMLDocument rels;
    if (parse(rels, package.bytes(kDocumentRels))) {
        for (XMLElement* r = rels.RootElement()->FirstChildElement(); r; r = r->NextSiblingElement()) {
            if (const char* id = r->Attribute("Id"))
                ids.insert(id);
        }
    }
    media = std::make_unique<MediaSet>(ids);
    prepareOutput(tpl.RootElement());
    loaded = true;
    return true;
}

bool TemplateMerger::Impl::findItems(XMLElement* body, std::string& err)
{
    std::vector<XMLElement*> children;
    for (XMLElement* c = body->FirstChildElement(); c; c = c->NextSiblingElement())
        children.push_back(c);
    // An item runs from the child where its bookmark starts to the child
    // where that bookmark ends.
    for (size_t i = 0; i < children.size(); ++i) {
        std::vector<std::pair<std::string, std::string>> starts;
        std::vector<std::string> ignored;
        bookmarksOf(children[i], starts, ignored);
        for (const auto& [name, id] : starts) {
            if (name.empty() || (name[0] == '_' && name != kHeaderItem && name != kFooterItem))
                continue;  // Word's own hidden bookmarks
            Item item;
            size_t j = i;
            for (; j < children.size(); ++j) {
                std::vector<std::pair<std::string, std::string>> s;
                std::vector<std::string> ends;
                bookmarksOf(children[j], s, ends);
                if (isBlock(children[j]))
                    item.blocks.push_back(children[j]);
                if (std::find(ends.begin(), ends.end(), id) != ends.end())
                    break;
            }
            // The search ran past the last child without meeting the bookmark's end id, so the
            // whole load fails.
            if (j == children.size()) {
                err = "模板中的项目 " + name + " 没有结尾";
                return false;
            }
            // A second bookmark with the same name replaces the earlier item.
            items[name] = std::move(item);
        }
    }
    // Bookmarks are removed only after every item's range is known, because the range search reads
    // them. They are removed in tpl itself, so every pasted copy comes without them.
    for (auto& [name, item] : items) {
        for (XMLElement* block : item.blocks) {
            removeBookmarks(block);
            for (const FieldSite& site : findFields(block))
                item.fields[site.spec.name] = site.spec;
        }
    }
    return true;
}

// Finds the header and footer parts through the document part's relationships, keeps their text,
// and registers their fields under "_header" or "_footer". The item exists only if at least one
// such part parses, so without a header part check rejects "_header".
void TemplateMerger::Impl::readHeaders()
{
    XMLDocument rels;
    if (!parse(rels, package.bytes(kDocumentRels)))
        return;
    for (XMLElement* r = rels.RootElement()->FirstChildElement(); r; r = r->NextSiblingElement()) {
        const char* type = r->Attribute("Type");
        const char* target = r->Attribute("Target");
        if (!type || !target)
            continue;
        const std::string t = type;
        // The length test keeps compare within the string; a type matches only by its trailing
        // "/header" or "/footer".
        const bool header = t.size() > 7 && t.compare(t.size() - 7, 7, "/header") == 0;
        const bool footer = t.size() > 7 && t.compare(t.size() - 7, 7, "/footer") == 0;
        if (!header && !footer)
            continue;
        // The target is read as relative to word/; a part the package lacks is skipped.
        const std::string part = "word/" + std::string(target);
        if (!package.has(part))
            continue;
        Header h{part, header ? kHeaderItem : kFooterItem, package.bytes(part)};
        XMLDocument doc;
        if (parse(doc, h.text)) {
            Item& item = items[h.item];
            for (const FieldSite& site : findFields(doc.RootElement()))
                item.fields[site.spec.name] = site.spec;
        }
        headers.push_back(std::move(h));
    }
}

void TemplateMerger::Impl::prepareOutput(const XMLElement* tplRoot)
{
    out.Clear();
    // Nodes before the root, such as the XML declaration, are copied as they are.
    for (const XMLNode* n = tpl.FirstChild(); n && n != tplRoot; n = n->NextSibling())
        out.InsertEndChild(n->ShallowClone(&out));
    // The root is cloned shallowly to keep its namespace attributes. Every child except the body
    // is deep-cloned, and the body is cloned empty so that only pasted items fill it.
    XMLNode* root = out.InsertEndChild(tplRoot->ShallowClone(&out));
    for (const XMLElement* c = tplRoot->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (std::strcmp(c->Name(), "w:body") == 0) {
            outBody = root->InsertEndChild(c->ShallowClone(&out))->ToElement();
        } else {
            root->InsertEndChild(c->DeepClone(&out));
        }
    }
}

// An empty field checks only the item; paste uses this.
bool TemplateMerger::Impl::check(const std::string& item, const std::string& field, std::string& err) const
{
    if (!loaded) {
        err = "尚未载入模板";
        return false;
    }
    auto it = items.find(item);
    if (it == items.end()) {
        err = "模板中没有项目 " + item;
        return false;
    }
    if (!field.empty() && !it->second.fields.count(field)) {
        err = "模板项目 " + item + " 中没有字段 " + field;
        return false;
    }
    return true;
}

bool TemplateMerger::setText(const std::string& item, const std::string& field, const std::string& value,
                             std::string& err)
{
    if (!d_->check(item, field, err))
        return false;
    FieldValue v;
    v.text = value;
    // A later set of the same field replaces the whole value, text or number; the value waits
    // until the item's next paste.
    d_->clipboard[item][field] = v;
    return true;
}

bool TemplateMerger::setNumber(const std::string& item, const std::string& field, double value, std::string& err)
{
    if (!d_->check(item, field, err))
        return false;
    FieldValue v;
    v.isNumber = true;
    v.number = value;
    d_->clipboard[item][field] = v;
    return true;
}

bool TemplateMerger::paste(const std::string& item, std::string& err)
{
    return d_->paste(item, err);
}

bool TemplateMerger::Impl::paste(const std::string& name, std::string& err)
{
    if (!check(name, std::string(), err))
        return false;
    if (name == kHeaderItem || name == kFooterItem) {
        err = "项目 " + name + " 不能粘贴";
        return false;
    }
    const Item& item = items.at(name);
    // The values are moved out and the entry erased, so the next paste of this item starts with
    // none. An item pasted without values creates and then drops an empty entry.
    const std::map<std::string, FieldValue> values = std::move(clipboard[name]);
    clipboard.erase(name);
    const auto valueOf = [&](const std::string& field) -> const FieldValue* {
        auto it = values.find(field);
        return it == values.end() ? nullptr : &it->second;
    };

    std::vector<FieldSite> sites;
    for (const XMLElement* block : item.blocks) {
        // Fields are found in the copy in out, never in tpl, so the template blocks stay unfilled
        // for later pastes.
        XMLElement* copy = outBody->InsertEndChild(block->DeepClone(&out))->ToElement();
        for (const FieldSite& site : findFields(copy))
            sites.push_back(site);
    }
    // Text and pictures first: they change only their own run. An HTML field
    // then replaces its whole paragraph.
    std::vector<FieldSite> html;
    for (const FieldSite& site : sites) {
        const FieldValue* value = valueOf(site.spec.name);
        if (site.spec.kind == FieldKind::Html)
            html.push_back(site);
        else if (site.spec.kind == FieldKind::Picture)
            fillPicture(site.element, value);
        else
            fillTextField(site.element, value ? fieldText(site.spec, *value) : QString());
    }
    // Two HTML fields in one paragraph: only the first is filled, since that replacement removes
    // the paragraph the second lies in. An HTML field outside any w:p is skipped.
    std::set<XMLElement*> replaced;
    for (const FieldSite& site : html) {
        XMLElement* p = ancestor(site.element, "w:p");
        if (!p || replaced.count(p))
            continue;
        replaced.insert(p);
        fillHtml(site.element, valueOf(site.spec.name));
    }
    return true;
}

void TemplateMerger::Impl::fillPicture(XMLElement* docPr, const FieldValue* value)
{
    // The parent of wp:docPr is the drawing's inline or anchor element, where wp:extent is looked
    // for.
    XMLElement* inl = docPr->Parent() ? docPr->Parent()->ToElement() : nullptr;
    XMLElement* run = ancestor(docPr, "w:r");
    std::string rId;
    QSize pixels;
    const QString path = value ? QString::fromUtf8(value->text.c_str()) : QString();
    XMLElement* extent = inl ? inl->FirstChildElement("wp:extent") : nullptr;
    // No path, no extent, or a picture the media set cannot add deletes the whole run, leaving
    // nothing in its place.
    if (path.isEmpty() || !extent || !media->add(path, rId, pixels)) {
        if (run)
            run->Parent()->DeleteChild(run);  // an empty place
        return;
    }
    long cx = 0;
    long cy = 0;
    // The placeholder's cx is passed as the width limit; fitPicture returns the new size in cx and
    // cy.
    fitPicture(pixels.width(), pixels.height(), extent->Int64Attribute("cx"), cx, cy);
    extent->SetAttribute("cx", static_cast<int64_t>(cx));
    extent->SetAttribute("cy", static_cast<int64_t>(cy));
    const std::string fileName = utf8(QFileInfo(path).fileName());
    docPr->SetAttribute("name", fileName.c_str());
    // The description held the MERGEFIELD text, so it is removed from the output.
    docPr->DeleteAttribute("descr");
    // The picture's own parts: its name, its relationship and its size.
    std::vector<XMLElement*> stack{inl};
    while (!stack.empty()) {
        XMLElement* e = stack.back();
        stack.pop_back();
        // a:ext elements without cx, such as those of extension lists, are left untouched; only
        // the shape's size is set.
        if (std::strcmp(e->Name(), "a:blip") == 0)
            e->SetAttribute("r:embed", rId.c_str());
        else if (std::strcmp(e->Name(), "a:ext") == 0 && e->Attribute("cx")) {
            e->SetAttribute("cx", static_cast<int64_t>(cx));
            e->SetAttribute("cy", static_cast<int64_t>(cy));
        } else if (std::strcmp(e->Name(), "pic:cNvPr") == 0) {
            e->SetAttribute("name", fileName.c_str());
            e->DeleteAttribute("descr");
        }
        for (XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
            stack.push_back(c);
    }
}

void TemplateMerger::Impl::fillHtml(XMLElement* fld, const FieldValue* value)
{
    XMLElement* p = ancestor(fld, "w:p");
    const XMLElement* firstRun = fld->FirstChildElement("w:r");
    // The converted text starts from the run format of the field's first run; a field without runs
    // gets the default format.
    const RunFormat base = RunFormat::fromXml(firstRun ? firstRun->FirstChildElement("w:rPr") : nullptr);
    // A number is formatted with an empty picture; no value converts empty HTML.
    const QString html = value ? (value->isNumber ? formatNumber(value->number, QString())
                                                  : QString::fromUtf8(value->text.c_str()))
                               : QString();
    HtmlToWordML converter(out, *media, base, textWidth, QDir::currentPath());
    std::vector<XMLElement*> blocks = converter.convert(html);
    XMLElement* parent = p->Parent()->ToElement();
    // Each converted block goes before the field's paragraph in order, and the paragraph is then
    // deleted.
    for (XMLElement* b : blocks)
        insertBefore(p, b);
    // A table cell ends in a paragraph.
    if (parent && std::strcmp(parent->Name(), "w:tc") == 0 && std::strcmp(blocks.back()->Name(), "w:tbl") == 0)
        insertBefore(p, newParagraph(out, ParaFormat()));
    parent->DeleteChild(p);
}

int TemplateMerger::picturesLeftOut() const
{
    // Zero before any successful load, when no media set exists.
    return d_->media ? d_->media->leftOut() : 0;
}

bool TemplateMerger::save(const QString& path, std::string& err)
{
    return d_->save(path, err);
}

bool TemplateMerger::Impl::save(const QString& path, std::string& err)
{
    if (!loaded) {
        err = "尚未载入模板";
        return false;
    }
    // The section properties go at the end of the body only while it is printed and are removed
    // afterwards, so later pastes still append before them and save may be called again.
    XMLNode* section = sectPr ? outBody->InsertEndChild(sectPr->DeepClone(&out)) : nullptr;
    renumberDrawings(out.RootElement());
    // The package is copied, so the template's parts stay as read for every later save.
    Package result = package;
    result.setBytes(kDocumentPart, print(out));
    if (section)
        outBody->DeleteChild(section);

    const std::map<std::string, FieldValue> none;
    // "_header" and "_footer" values are never erased, so each save uses the latest ones; a part
    // that no longer parses is written unchanged from the copy.
    for (const Header& h : headers) {
        XMLDocument doc;
        if (!parse(doc, h.text))
            continue;
        auto it = clipboard.find(h.item);
        const std::map<std::string, FieldValue>& values = it == clipboard.end() ? none : it->second;
        for (const FieldSite& site : findFields(doc.RootElement())) {
            if (site.spec.kind == FieldKind::Picture)
                continue;  // header pictures stay as the template has them
            auto v = values.find(site.spec.name);
            fillTextField(site.element, v == values.end() ? QString() : fieldText(site.spec, v->second));
        }
        result.setBytes(h.part, print(doc));
    }

    XMLDocument rels;
    XMLDocument types;
    // Both parts are parsed fresh from the template on every save, and the media set adds its
    // entries to them; a missing one fails before any file is written.
    if (!parse(rels, package.bytes(kDocumentRels)) || !parse(types, package.bytes(kContentTypes))) {
        err = "模板缺少关系或内容类型部分";
        return false;
    }
    media->writeInto(result, rels, types);
    result.setBytes(kDocumentRels, print(rels));
    result.setBytes(kContentTypes, print(types));
    return result.write(path, err);
}

std::vector<std::string> TemplateMerger::items() const
{
    // Names come in std::map order, sorted, including "_header" and "_footer" when the template
    // gives them fields.
    std::vector<std::string> list;
    for (const auto& [name, item] : d_->items)
        list.push_back(name);
    return list;
}

std::vector<std::string> TemplateMerger::fields(const std::string& item) const
{
    std::vector<std::string> list;
    auto it = d_->items.find(item);
    if (it != d_->items.end()) {
        for (const auto& [name, spec] : it->second.fields)
            list.push_back(name);
    }
    return list;
}

}  // namespace docx
