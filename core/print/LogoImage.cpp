#include "core/print/LogoImage.h"

#include "core/values/UserFile.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Decoders may allocate at most this much for one image (MiB). Scaled reading keeps real
// photographs well below it; a small file declaring a gigantic canvas is refused instead of
// exhausting memory.
constexpr int allocationLimitMiB = 256;

// No logo needs more than 16384 × 16384 pixels; a declared canvas beyond that is treated as a
// decompression bomb before a single row is inflated.
constexpr qint64 maxDeclaredPixels = qint64(16384) * 16384;

QSize boundedSize(const QSize &size)
{
    const int longer = qMax(size.width(), size.height());
    if (longer <= LogoImage::maxPixels)
        return size;
    const auto scaled = [longer](int side) {
        const qint64 rounded = (qint64(side) * LogoImage::maxPixels + longer / 2) / longer;
        return int(qMax<qint64>(1, rounded));
    };
    return {scaled(size.width()), scaled(size.height())};
}

// A copy holding only the pixels: no text chunks from the source, no colour profile.
QImage pixelsOnly(QImage image)
{
    const QColorSpace srgb(QColorSpace::SRgb);
    if (image.colorSpace().isValid() && image.colorSpace() != srgb) {
        if (image.depth() < 32)
            image = image.convertToFormat(
                image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.convertToColorSpace(srgb);
    }
    QImage view(
        image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    view.setColorTable(image.colorTable());
    return view.copy();
}

[[noreturn]] void fail(LogoImage::Failure::Kind kind)
{
    throw LogoImage::Failure(kind);
}

bool isSvg(const QByteArray &format)
{
    return format == "svg" || format == "svgz";
}

// Whether an SVG link may stay: a reference inside the file, or a picture carried in the
// file itself that is no SVG (which could link on in turn).
bool isSelfContained(QStringView link)
{
    const QStringView trimmed = link.trimmed();
    if (trimmed.startsWith(u'#'))
        return true;
    if (!trimmed.startsWith(u"data:", Qt::CaseInsensitive))
        return false;
    const qsizetype comma = trimmed.indexOf(u',');
    if (comma < 0 || !trimmed.left(comma).endsWith(u";base64", Qt::CaseInsensitive))
        return false;
    QByteArray picture = QByteArray::fromBase64(trimmed.mid(comma + 1).toLatin1());
    QBuffer buffer(&picture);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    return !format.isEmpty() && !isSvg(format);
}

// The SVG with every link to something outside it removed (an <image> naming a file on this
// computer, say), since the SVG renderer would read it into the logo. Comments, processing
// instructions and the document type go too. A compressed SVG, or one that is no well-formed
// XML, is unreadable.
QByteArray withoutOutsideLinks(const QByteArray &svg)
{
    QXmlStreamReader reader(svg);
    QByteArray cleaned;
    QXmlStreamWriter writer(&cleaned);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            writer.writeStartDocument();
            break;
        case QXmlStreamReader::StartElement: {
            writer.writeStartElement(reader.namespaceUri().toString(), reader.name().toString());
            for (const QXmlStreamNamespaceDeclaration &declaration : reader.namespaceDeclarations())
                writer.writeNamespace(
                    declaration.namespaceUri().toString(), declaration.prefix().toString());
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                if (attribute.name() == u"href" && !isSelfContained(attribute.value()))
                    continue;
                writer.writeAttribute(attribute);
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            writer.writeCharacters(reader.text().toString());
            break;
        case QXmlStreamReader::EndDocument:
            writer.writeEndDocument();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        fail(LogoImage::Failure::Kind::unreadable);
    return cleaned;
}

} // namespace

namespace LogoImage {

Failure::Failure(Kind kind)
    : m_kind(kind)
    , m_what(message().toUtf8())
{ }

QString Failure::message() const
{
    switch (m_kind) {
    case Kind::tooLarge:
        return QCoreApplication::translate(
            "LogoImage", "That file is over 25 MB. Choose a smaller logo.");
    case Kind::unreadable:
        break;
    }
    return QCoreApplication::translate("LogoImage", "That file isn't an image Quillmoor can open.");
}

const char *Failure::what() const noexcept
{
    return m_what.constData();
}

QByteArray normalize(const QByteArray &data)
{
    if (data.size() > maxInputBytes)
        fail(Failure::Kind::tooLarge);

    QBuffer input;
    input.setData(data);
    input.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&input);
    if (isSvg(format)) {
        input.close();
        input.setData(withoutOutsideLinks(data));
        input.open(QIODevice::ReadOnly);
    }
    QImageReader reader(&input, isSvg(format) ? QByteArray("svg") : QByteArray());
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMiB);
    if (!reader.canRead())
        fail(Failure::Kind::unreadable);

    // Scaling while decoding keeps memory bounded by the output size where the format allows.
    const QSize declared = reader.size();
    if (declared.isValid()) {
        if (qint64(declared.width()) * declared.height() > maxDeclaredPixels)
            fail(Failure::Kind::unreadable);
        const QSize target = boundedSize(declared);
        if (target != declared)
            reader.setScaledSize(target);
    }

    QImage image;
    if (!reader.read(&image) || image.isNull())
        fail(Failure::Kind::unreadable);
    const QSize target = boundedSize(image.size());
    if (target != image.size())
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = pixelsOnly(image);
    if (image.isNull())
        fail(Failure::Kind::unreadable);

    QBuffer output;
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "png");
    if (!writer.write(image))
        fail(Failure::Kind::unreadable);
    return output.data();
}

QByteArray normalizeFile(const QString &path)
{
    QByteArray data;
    try {
        data = UserFile::read(path, maxInputBytes);
    } catch (const UserFile::Error &error) {
        fail(error.kind() == UserFile::Error::Kind::tooLarge ? Failure::Kind::tooLarge
                                                            : Failure::Kind::unreadable);
    }
    return normalize(data);
}

std::optional<QSize> pixelSize(const QByteArray &data)
{
    QBuffer input;
    input.setData(data);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    if (!reader.canRead())
        return std::nullopt;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

} // namespace LogoImage
