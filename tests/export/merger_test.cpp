// The template merger on a small template of its own: items, text, number,
// date, picture and HTML fields, escaping, and the failures.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <set>

#include "DocxInspect.h"
#include "ExportFixture.h"
#include "export/WordProcessing.h"
#include "export/docx/Dfw.h"
#include "export/docx/Package.h"
#include "export/docx/TemplateMerger.h"
#include "support/HostilePictures.h"

namespace {

// The template body: a bookmark names each item (head, row, pic, rich), and the MERGEFIELD
// instructions inside it name that item's fields. The \# and \@ switches give the number and date
// formats the tests expect, and \* HTML marks the field that takes HTML. The paragraph between the
// first two bookmarks belongs to no item, so it never reaches the output. The placeholder extent
// of 1905000 by 952500 EMU is 200 by 100 px at 9525 EMU per pixel.
const char* const kDocument = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><w:body>
<w:p><w:bookmarkStart w:id="0" w:name="head"/><w:r><w:t xml:space="preserve">标题：</w:t></w:r><w:fldSimple w:instr=" MERGEFIELD title "><w:r><w:rPr><w:b/></w:rPr><w:t>«title»</w:t></w:r></w:fldSimple><w:bookmarkEnd w:id="0"/></w:p>
<w:p><w:r><w:t>outside every item</w:t></w:r></w:p>
<w:bookmarkStart w:id="1" w:name="row"/>
<w:p><w:fldSimple w:instr=" MERGEFIELD n \# &quot;0.00&quot; "><w:r><w:t>«n»</w:t></w:r></w:fldSimple><w:r><w:t xml:space="preserve"> | </w:t></w:r><w:fldSimple w:instr=" MERGEFIELD name "><w:r><w:t>«name»</w:t></w:r></w:fldSimple></w:p>
<w:p><w:fldSimple w:instr=" MERGEFIELD when \@ &quot;yyyy-MM-dd HH:mm&quot; "><w:r><w:t>«when»</w:t></w:r></w:fldSimple></w:p>
<w:bookmarkEnd w:id="1"/>
<w:p><w:bookmarkStart w:id="2" w:name="pic"/><w:r><w:drawing><wp:inline><wp:extent cx="1905000" cy="952500"/><wp:docPr id="1" name="photo" descr="MERGEFIELD photo"/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr><pic:cNvPr id="0" name="ph.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rId9"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1905000" cy="952500"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r><w:bookmarkEnd w:id="2"/></w:p>
<w:p><w:bookmarkStart w:id="3" w:name="rich"/><w:fldSimple w:instr=" MERGEFIELD body \* HTML "><w:r><w:t>«body»</w:t></w:r></w:fldSimple><w:bookmarkEnd w:id="3"/></w:p>
<w:sectPr><w:headerReference w:type="default" r:id="rId2"/><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1800" w:bottom="1440" w:left="1800"/></w:sectPr>
</w:body></w:document>)";

// The header's one field is listed under the item _header, which takes values but cannot be
// pasted.
const char* const kHeader = R"(<?xml version="1.0" encoding="UTF-8"?>
<w:hdr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:p><w:fldSimple w:instr=" MERGEFIELD app "><w:r><w:t>«app»</w:t></w:r></w:fldSimple></w:p></w:hdr>)";

// rId2 and rId9 must match the headerReference in sectPr and the blip's r:embed in kDocument, or
// the package would hold dangling references.
const char* const kRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/><Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/ph.png"/></Relationships>)";

// The png default covers the template's own picture. The two overrides give the main part and the
// header their WordprocessingML types.
const char* const kTypes = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/></Types>)";

// The package-level relationship points at the main part, the same as in any .docx.
const char* const kPackageRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)";

class Merger : public ::testing::Test {
protected:
    // Every test gets a fresh template file and a merger that has already loaded it, so no pasted
    // content carries over between tests.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile ph(dir.filePath(QStringLiteral("ph.png")));
        exportfixture::writePicture(ph.fileName(), 4, 2, Qt::gray, QString(), "PNG");
        // The file is opened only after writePicture has written it, so readAll returns the whole
        // PNG that goes into word/media/ph.png.
        ph.open(QIODevice::ReadOnly);
        docx::Package p;
        p.setBytes("[Content_Types].xml", kTypes);
        p.setBytes("_rels/.rels", kPackageRels);
        p.setBytes("word/document.xml", kDocument);
        p.setBytes("word/_rels/document.xml.rels", kRels);
        p.setBytes("word/header1.xml", kHeader);
        p.setBytes("word/media/ph.png", ph.readAll().toStdString(), false);
        templatePath = dir.filePath(QStringLiteral("template.dfw"));
        ASSERT_TRUE(p.write(templatePath, err)) << err;
        ASSERT_TRUE(merger.load(templatePath, err)) << err;
    }

    // One test moves the working directory into dir, which QTemporaryDir removes. Resetting it
    // keeps later tests out of a deleted folder.
    void TearDown() override { QDir::setCurrent(QDir::tempPath()); }

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // ASSERT_TRUE inside a helper returns only from the helper, so the test itself carries on
    // after a failed call. err is printed with the failure.
    void ok(bool result) { ASSERT_TRUE(result) << err; }

    QTemporaryDir dir;
    QString templatePath;
    docx::TemplateMerger merger;
    std::string err;
};

TEST_F(Merger, FindsTheItemsAndTheirFields)
{
    // Items and fields come back sorted by byte value, not in document order: "_header" sorts
    // first because '_' comes before the lowercase letters.
    EXPECT_EQ(merger.items(), (std::vector<std::string>{"_header", "head", "pic", "rich", "row"}));
    EXPECT_EQ(merger.fields("row"), (std::vector<std::string>{"n", "name", "when"}));
    EXPECT_EQ(merger.fields("pic"), (std::vector<std::string>{"photo"}));
    EXPECT_EQ(merger.fields("_header"), (std::vector<std::string>{"app"}));
}

TEST_F(Merger, PastedItemsComeInOrderWithTheirValues)
{
    // The header value is set but never pasted: header fields take their values at save time.
    ok(merger.setText("_header", "app", "错题本2.0.8", err));
    ok(merger.setText("head", "title", "期中复习", err));
    ok(merger.paste("head", err));
    for (int i = 1; i <= 3; ++i) {
        ok(merger.setNumber("row", "n", i, err));
        ok(merger.setText("row", "name", "第" + std::to_string(i) + "行", err));
        // The number is read as seconds since the epoch. For i = 1, 28800 + 86400 = 115200 s, one
        // day and eight hours, which the expected text shows as 1970-01-02 08:00.
        ok(merger.setNumber("row", "when", 28800.0 + 86400.0 * i, err));
        ok(merger.paste("row", err));
    }
    ok(merger.paste("row", err));  // values are used once: an empty row
    ok(merger.save(path("out.docx"), err));

    inspect::Docx doc;
    ASSERT_TRUE(doc.open(path("out.docx"))) << doc.error;
    // Only pasted items reach the output: the "outside every item" paragraph is absent. Each row
    // paste adds two paragraphs, and the "0.00" switch turns 1 into "1.00". The last paste keeps
    // the literal " | " but leaves both fields empty.
    EXPECT_EQ(doc.paragraphs(), (QStringList{"标题：期中复习", "1.00 | 第1行", "1970-01-02 08:00", "2.00 | 第2行",
                                             "1970-01-03 08:00", "3.00 | 第3行", "1970-01-04 08:00", " | ", ""}));
    EXPECT_EQ(doc.headerText(), QStringLiteral("错题本2.0.8"));
    EXPECT_TRUE(doc.malformedParts().empty());
    // Bookmarks and field wrappers are removed from the merged output, and only the field's run
    // text remains.
    EXPECT_EQ(doc.count("w:bookmarkStart"), 0);
    EXPECT_EQ(doc.count("w:fldSimple"), 0);
    // The field's own run properties stay with its text.
    EXPECT_EQ(doc.count("w:b"), 1);
}

TEST_F(Merger, TextIsEscapedAndCharactersXmlForbidsAreDropped)
{
    // \v and \x01 are characters XML 1.0 does not allow, so they are dropped. The emoji lies
    // outside the Basic Multilingual Plane and must survive intact.
    ok(merger.setText("head", "title", "a<b & \"c\" 'd'\v\x01 e 😀", err));
    ok(merger.paste("head", err));
    ok(merger.save(path("escaped.docx"), err));
    inspect::Docx doc;
    ASSERT_TRUE(doc.open(path("escaped.docx")));
    EXPECT_TRUE(doc.malformedParts().empty());
    EXPECT_EQ(doc.paragraphs().value(0), QStringLiteral("标题：a<b & \"c\" 'd' e 😀"));
}

TEST_F(Merger, PicturesOfEveryKindAreEmbeddedOnceEachWithTheirOwnIds)
{
    const QString jpg = path("a.jpg");
    const QString png = path("b.png");
    const QString gif = path("c.gif");
    const QString bmp = path("d.bmp");
    const QString ppm = path("e.ppm");  // a picture the door does not read
    const QString ico = path("f.png");  // an ICO holding a larger PNG
    ASSERT_TRUE(exportfixture::writePicture(jpg, 400, 100, Qt::yellow, "jpg", "JPG"));
    ASSERT_TRUE(exportfixture::writePicture(png, 100, 100, Qt::cyan, "png", "PNG"));
    {
        // Qt reads GIF but does not write it: a 1 x 1 picture.
        QFile file(gif);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=="));
    }
    ASSERT_TRUE(exportfixture::writePicture(bmp, 60, 60, Qt::red, "bmp", "BMP"));
    ASSERT_TRUE(exportfixture::writePicture(ppm, 30, 30, Qt::blue, "ppm", "PPM"));
    ASSERT_TRUE(hostile::write(ico, hostile::icoHolding(hostile::plainPng(4000, 4000))));
    // Nine values plus the empty paste on the next line give one paragraph each, ten in all. The
    // jpg is given twice to check that it is embedded only once.
    for (const QString& p : {jpg, png, gif, bmp, ppm, ico, jpg, path("missing.jpg"), path("template.dfw")}) {
        ok(merger.setText("pic", "photo", p.toStdString(), err));
        ok(merger.paste("pic", err));
    }
    ok(merger.paste("pic", err));  // no value: an empty place
    ok(merger.save(path("pictures.docx"), err));

    inspect::Docx doc;
    ASSERT_TRUE(doc.open(path("pictures.docx")));
    EXPECT_TRUE(doc.malformedParts().empty());
    EXPECT_TRUE(doc.danglingEmbeds().empty());
    EXPECT_TRUE(doc.untypedMedia().empty());
    // Four pictures shown (jpg twice); the GIF, the PPM, the ICO, the missing
    // file, the non-picture and the empty value leave their paragraphs empty.
    const std::vector<int> ids = doc.drawingIds();
    // The four drawings come from the jpg, png, bmp and the repeated jpg. Each needs a distinct
    // docPr id.
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_EQ(doc.paragraphs().size(), 10);
    std::set<std::string> kinds;
    // The kind is the media name's suffix after the last dot. The JPEG part is expected under the
    // suffix jpeg, not jpg.
    for (const std::string& m : doc.media())
        kinds.insert(m.substr(m.rfind('.') + 1));
    EXPECT_EQ(kinds, (std::set<std::string>{"bmp", "jpeg", "png"}));
    EXPECT_EQ(doc.media().size(), 4u);  // three new pictures and the template's own

    // Pictures are stored as they are, the XML is compressed.
    zip_t* archive = zip_open(QFile::encodeName(path("pictures.docx")).constData(), ZIP_RDONLY, nullptr);
    ASSERT_NE(archive, nullptr);
    // Every entry is checked: it must be stored uncompressed exactly when it lies under
    // word/media/.
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        const std::string name = st.name;
        const bool picture = name.rfind("word/media/", 0) == 0;
        EXPECT_EQ(st.comp_method == ZIP_CM_STORE, picture) << name;
    }
    zip_discard(archive);
}

TEST_F(Merger, AWidePictureIsShrunkToThePlaceholderWidthKeepingItsAspect)
{
    const QString wide = path("wide.jpg");
    ASSERT_TRUE(exportfixture::writePicture(wide, 1000, 250, Qt::white, "wide"));
    ok(merger.setText("pic", "photo", wide.toStdString(), err));
    ok(merger.paste("pic", err));
    ok(merger.save(path("wide.docx"), err));
    inspect::Docx doc;
    ASSERT_TRUE(doc.open(path("wide.docx")));
    const std::string xml = doc.part("word/document.xml");
    // The 1000 x 250 picture is scaled to the placeholder width of 1905000 EMU. Its height becomes
    // 1905000 × 250 / 1000 = 476250.
    EXPECT_NE(xml.find("<wp:extent cx=\"1905000\" cy=\"476250\"/>"), std::string::npos) << xml;
}

TEST_F(Merger, AnHtmlFieldBecomesParagraphsRunsPicturesAndTables)
{
    QDir::setCurrent(dir.path());  // picture names are read from the working directory
    ASSERT_TRUE(exportfixture::writePicture(path("pic/answer.png"), 200, 100, Qt::white, "答", "PNG"));
    const QString html = exportfixture::answerHtml(QStringLiteral("解析"), QStringLiteral("pic/answer.png"));
    ok(merger.setText("rich", "body", html.toStdString(), err));
    ok(merger.paste("rich", err));
    ok(merger.save(path("rich.docx"), err));

    inspect::Docx doc;
    ASSERT_TRUE(doc.open(path("rich.docx")));
    EXPECT_TRUE(doc.malformedParts().empty());
    EXPECT_TRUE(doc.danglingEmbeds().empty());
    const QStringList p = doc.paragraphs();
    // The HTML field expands into several paragraphs in place of the single placeholder paragraph.
    EXPECT_EQ(p.mid(0, 3), (QStringList{"解析", "红色斜体下划线", "图："}));
    for (const char* cell : {"表格甲", "表格乙", "表格丙", "表格丁"})
        EXPECT_TRUE(p.contains(QString::fromUtf8(cell))) << cell;
    EXPECT_EQ(doc.count("w:tbl"), 1);
    EXPECT_EQ(doc.count("w:tr"), 2);
    EXPECT_EQ(doc.count("w:tc"), 4);
    EXPECT_EQ(doc.pictureCount(), 1);
    EXPECT_EQ(doc.count("w:altChunk"), 0);
    const std::string xml = doc.part("word/document.xml");
    EXPECT_NE(xml.find("<w:jc w:val=\"center\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:b/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:i/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:u w:val=\"single\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:color w:val=\"FF0000\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<w:sz w:val=\"28\"/>"), std::string::npos);  // 14 pt
    // The 120 px picture: 120 x 60 px.
    EXPECT_NE(xml.find("cx=\"1143000\" cy=\"571500\""), std::string::npos);
}

TEST_F(Merger, ListsKeepTheirMarkersAndMergedCellsTheirSpans)
{
    const std::string html = "<html><body><ol><li>甲</li><li>乙</li></ol><ul><li>丙</li></ul>"
                             "<table border=\"1\"><tr><td colspan=\"2\">合并</td></tr>"
                             "<tr><td rowspan=\"2\">竖</td><td>a</td></tr><tr><td>b</td></tr></table></body></html>";
    ok(merger.setText("rich", "body", html, err));
    ok(merger.paste("rich", err));
    ok(merger.save(path("lists.docx"), err));
    inspect::Docx doc;
    ASSERT_TRUE(doc.open(path("lists.docx")));
    EXPECT_TRUE(doc.malformedParts().empty());
    const QStringList p = doc.paragraphs();
    // List markers are written as literal text at the start of each paragraph.
    EXPECT_EQ(p.mid(0, 3), (QStringList{"1. 甲", "2. 乙", "• 丙"}));
    for (const char* cell : {"合并", "竖", "a", "b"})
        EXPECT_TRUE(p.contains(QString::fromUtf8(cell))) << cell;
    const std::string xml = doc.part("word/document.xml");
    EXPECT_NE(xml.find("<w:gridSpan w:val=\"2\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<w:vMerge w:val=\"restart\"/>"), std::string::npos);
    // The cell under the rowspan=2 cell is written as an empty continuation with a bare vMerge.
    EXPECT_NE(xml.find("<w:vMerge/>"), std::string::npos);
    EXPECT_EQ(doc.count("w:tc"), 5);  // 1 + 2 + 2, the covered cell continuing the merge
}

// A list longer than the HTML import holds as one list: every item reaches
// the document with its own number or bullet, the numbers going on.
TEST_F(Merger, ALongListKeepsEveryItemsNumber)
{
    // 250 items each exceed the bound mentioned above. The expected layout is p[0..249] numbered
    // from 1, p[250] the first bullet, and p[251..499] the remaining bullets.
    constexpr int kItems = 250;
    std::string html = "<html><body><ol>";
    for (int i = 1; i <= kItems; ++i)
        html += "<li>第" + std::to_string(i) + "项</li>";
    html += "</ol><ul><li>甲</li>";
    for (int i = 1; i < kItems; ++i)
        html += "<li>乙</li>";
    html += "</ul></body></html>";
    ok(merger.setText("rich", "body", html, err));
    ok(merger.paste("rich", err));
    ok(merger.save(path("long-list.docx"), err));
    inspect::Docx doc;
    ASSERT_TRUE(doc.open(path("long-list.docx")));
    EXPECT_TRUE(doc.malformedParts().empty());
    const QStringList p = doc.paragraphs();
    ASSERT_GE(p.size(), 2 * kItems);
    for (int i = 1; i <= kItems; ++i)
        ASSERT_EQ(p[i - 1], QStringLiteral("%1. 第%1项").arg(i)) << i;
    EXPECT_EQ(p[kItems], QStringLiteral("• 甲"));
    for (int i = kItems + 1; i < 2 * kItems; ++i)
        ASSERT_EQ(p[i], QStringLiteral("• 乙")) << i;
}

TEST_F(Merger, UnknownItemsAndFieldsAreRefused)
{
    EXPECT_FALSE(merger.setText("nope", "title", "x", err));
    // The error text names the unknown item or field.
    EXPECT_NE(err.find("nope"), std::string::npos);
    EXPECT_FALSE(merger.setText("head", "nope", "x", err));
    EXPECT_NE(err.find("nope"), std::string::npos);
    EXPECT_FALSE(merger.paste("nope", err));
    // _header has fields but no body content, so pasting it is refused.
    EXPECT_FALSE(merger.paste("_header", err));
}

TEST_F(Merger, SavingIntoAMissingFolderFailsAndLeavesNoFile)
{
    ok(merger.paste("head", err));
    const QString target = path("no/such/folder/out.docx");
    EXPECT_FALSE(merger.save(target, err));
    EXPECT_FALSE(err.empty());
    // A failed save must not leave a partial file at the target.
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(Merger, AFailedSaveLeavesAnOldFileAndNoStrayFiles)
{
    ok(merger.paste("head", err));
    // Writing over a folder must fail. The folder must stay as it was, and no hidden temporary
    // files with the merger's prefix may remain in dir.
    QDir().mkpath(path("target.docx"));  // a folder where the file should go
    EXPECT_FALSE(merger.save(path("target.docx"), err));
    EXPECT_TRUE(QFileInfo(path("target.docx")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QStringList{".lorvane-*"}, QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(Merger, LoadingStartsANewDocument)
{
    ok(merger.setText("head", "title", "first", err));
    ok(merger.paste("head", err));
    // Reloading drops whatever was pasted before, so only the second title is saved.
    ok(merger.load(templatePath, err));
    ok(merger.setText("head", "title", "second", err));
    ok(merger.paste("head", err));
    ok(merger.save(path("again.docx"), err));
    inspect::Docx doc;
    ASSERT_TRUE(doc.open(path("again.docx")));
    EXPECT_EQ(doc.paragraphs(), QStringList{"标题：second"});
}

TEST_F(Merger, ABadTemplateIsReported)
{
    // The fixture's successful load does not survive a failed one: paste fails afterwards.
    EXPECT_FALSE(merger.load(path("missing.dfw"), err));
    EXPECT_FALSE(err.empty());
    QFile junk(path("junk.dfw"));
    junk.open(QIODevice::WriteOnly);
    junk.write("not a zip");
    junk.close();
    EXPECT_FALSE(merger.load(junk.fileName(), err));
    EXPECT_FALSE(merger.paste("head", err));  // nothing loaded
}

TEST_F(Merger, TheFlatInterfaceReportsThroughItsErrorFlag)
{
    // The flag reflects only the most recent call. The refused GBK sets it, and the successful
    // load clears it again, as does the paste after the refused field.
    dfw_setCodePage("UTF-8");
    EXPECT_FALSE(dfw_getErrorFlag());
    dfw_setCodePage("GBK");
    EXPECT_TRUE(dfw_getErrorFlag());
    dfw_load(templatePath.toLocal8Bit().constData());
    EXPECT_FALSE(dfw_getErrorFlag());
    dfw_setClipboardValueByStr("head", "nope", "x");
    EXPECT_TRUE(dfw_getErrorFlag());
    EXPECT_NE(std::string(dfw_getErrorWhat()).find("nope"), std::string::npos);
    dfw_paste("head");
    EXPECT_FALSE(dfw_getErrorFlag());
    dfw_save(path("flat.docx").toLocal8Bit().constData());
    EXPECT_FALSE(dfw_getErrorFlag());
    EXPECT_TRUE(QFileInfo::exists(path("flat.docx")));
}

TEST_F(Merger, AnExporterOnATemplateWithoutItsItemsFailsAndWritesNothing)
{
    WordProcessing exporter;
    exporter.topicTemplate = templatePath.toLocal8Bit().toStdString();
    exporter.topicPath = path("topics.docx").toLocal8Bit().toStdString();
    // The template has none of the items this exporter needs.
    exporter.topics.push_back(_topic_t{1, "选择题", path("none.jpg").toStdString()});
    EXPECT_EQ(exporter.exportTopic(err), -1);
    // The error message mentions the template (模板), and no output file is created.
    EXPECT_NE(err.find("模板"), std::string::npos) << err;
    EXPECT_FALSE(QFileInfo::exists(path("topics.docx")));
}

}  // namespace
