/*
 * MediaSet collects the pictures of one document. add and addData first turn each request into a
 * key (an absolute path, or the caller's key for bytes), and seen answers any key asked for
 * before. A new key goes to addPicture, which reads the header and keeps the file path, the
 * picture's own bytes, or a JPEG turned upright, then gives it an rId and a part name. writeInto
 * reads the entries, so every add must come before it.
 */
#include "export/docx/Media.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

#include <tinyxml2.h>

#include <cstring>

#include "export/docx/Package.h"
#include "platform/PictureFile.h"

using tinyxml2::XMLElement;

namespace docx {

namespace {

// The JPEG quality of a picture turned upright for the document.
constexpr int kUprightQuality = 90;

}  // namespace

std::string pictureContentType(const std::string& ext)
{
    if (ext == "jpeg" || ext == "jpg")
        return "image/jpeg";
    if (ext == "png")
        return "image/png";
    if (ext == "gif")
        return "image/gif";
    if (ext == "bmp")
        return "image/bmp";
    return "application/octet-stream";
}

MediaSet::MediaSet(std::set<std::string> takenIds, std::string prefix)
    : taken_(std::move(takenIds)), prefix_(std::move(prefix))
{
}

// Counts up past every id in taken_ and records the one it returns, so no id is given twice; with
// rIdLv1 taken, the first call returns rIdLv2.
std::string MediaSet::nextId()
{
    std::string id;
    do {
        id = "rIdLv" + std::to_string(++counter_);
    } while (taken_.count(id));
    taken_.insert(id);
    return id;
}

// A key that went in before returns its rId and pixels. A key left out before counts in leftOut_
// again and is not inspected a second time. Only a new key returns false.
bool MediaSet::seen(const QString& key, bool& added, std::string& rId, QSize& pixels)
{
    if (auto it = byPath_.find(key); it != byPath_.end()) {
        rId = entries_[it->second].rId;
        pixels = entries_[it->second].pixels;
        added = true;
        return true;
    }
    if (!unreadable_.count(key))
        return false;
    ++leftOut_;
    added = false;
    return true;
}

bool MediaSet::add(const QString& path, std::string& rId, QSize& pixels)
{
    // Two spellings of one file (relative and absolute) share the same key, and so the same part.
    const QString key = QFileInfo(path).absoluteFilePath();
    bool added = false;
    if (seen(key, added, rId, pixels))
        return added;
    // The header only; a picture that declares more pixels than the program
    // decodes is left out like an unreadable one (a reader of the document
    // would have to decode it), and so is every format the door does not
    // read, whatever the file is called.
    return addPicture(key, platform::inspectPicture(path), path, QByteArray(), rId, pixels);
}

bool MediaSet::addData(const QByteArray& bytes, const QString& key, std::string& rId, QSize& pixels)
{
    bool added = false;
    if (seen(key, added, rId, pixels))
        return added;
    return addPicture(key, platform::inspectPictureData(bytes), QString(), bytes, rId, pixels);
}

bool MediaSet::addPicture(const QString& key, const platform::PictureHeader& header, const QString& file,
                          const QByteArray& bytes, std::string& rId, QSize& pixels)
{
    Entry entry;
    entry.pixels = header.size;
    entry.ext = header.format.toStdString();  // "png", "jpeg" or "bmp": Word shows them all
    bool read = header.verdict == platform::PictureVerdict::Ok;
    // Decodes at the upright size and encodes again as JPEG. A failed decode, buffer open or save
    // clears read, so the picture is left out.
    if (read && header.orientation != 1) {
        // Turned upright and encoded again.
        const QSize upright = platform::uprightSize(header);
        const QImage image = file.isEmpty() ? platform::readPictureDataAt(bytes, upright, true)
                                            : platform::readPictureAt(file, upright, true);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        read = !image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "JPEG", kUprightQuality);
        entry.data = jpeg.toStdString();
        entry.pixels = image.size();
    } else if (read && file.isEmpty()) {
        entry.data = bytes.toStdString();
    } else {
        entry.file = file;
    }
    if (!read) {
        unreadable_[key] = true;
        ++leftOut_;
        return false;
    }
    entry.rId = nextId();
    // Only pictures that went in are numbered, so parts run without gaps: the first is
    // word/media/lv_image1.<ext>.
    entry.part = "word/media/" + prefix_ + std::to_string(entries_.size() + 1) + "." + entry.ext;
    rId = entry.rId;
    pixels = entry.pixels;
    // entries_.size() before the push_back is the new entry's index.
    byPath_[key] = entries_.size();
    entries_.push_back(std::move(entry));
    return true;
}

void MediaSet::writeInto(Package& package, tinyxml2::XMLDocument& rels, tinyxml2::XMLDocument& contentTypes) const
{
    XMLElement* relRoot = rels.RootElement();
    XMLElement* typeRoot = contentTypes.RootElement();
    std::set<std::string> known;
    // Extensions already declared, lower-cased, so each gets a single Default.
    for (XMLElement* d = typeRoot->FirstChildElement("Default"); d; d = d->NextSiblingElement("Default")) {
        if (const char* ext = d->Attribute("Extension"))
            known.insert(QString::fromUtf8(ext).toLower().toStdString());
    }
    for (const Entry& e : entries_) {
        if (!e.file.isEmpty())
            package.setFile(e.part, e.file, false);
        else
            package.setBytes(e.part, e.data, false);
        XMLElement* rel = rels.NewElement("Relationship");
        rel->SetAttribute("Id", e.rId.c_str());
        rel->SetAttribute("Type", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");
        // The Target is relative to word/: word/media/lv_image1.png gives media/lv_image1.png.
        rel->SetAttribute("Target", e.part.substr(std::strlen("word/")).c_str());
        relRoot->InsertEndChild(rel);
        if (!known.count(e.ext)) {
            known.insert(e.ext);
            XMLElement* d = contentTypes.NewElement("Default");
            d->SetAttribute("Extension", e.ext.c_str());
            d->SetAttribute("ContentType", pictureContentType(e.ext).c_str());
            // Defaults come before Overrides.
            if (XMLElement* firstOverride = typeRoot->FirstChildElement("Override")) {
                // Goes after the node before the first Override, or first when an Override leads
                // the list.
                if (tinyxml2::XMLNode* before = firstOverride->PreviousSibling())
                    typeRoot->InsertAfterChild(before, d);
                else
                    typeRoot->InsertFirstChild(d);
            } else {
                typeRoot->InsertEndChild(d);
            }
        }
    }
}

}  // namespace docx
