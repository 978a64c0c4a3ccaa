// halvane-iconrender: turns the drawn pictures into the PNGs (or JPEGs) the
// program loads, at 1x, 2x and 3x, and prepares the start pictures.
//
//   halvane-iconrender [--scales 1,2,3] -o DIR FILE.svg...
//       Each FILE.svg (width and height in points) becomes DIR/NAME.png,
//       DIR/NAME@2x.png, DIR/NAME@3x.png, NAME being the file name without
//       ".svg". A NAME ending in ".jpg" is written as JPEG on its own ground.
//   halvane-iconrender --cover WxH IN OUT
//       Scales a photograph to cover W x H pixels and cuts the middle out.
//   halvane-iconrender --downscale IN@3x.jpg
//       Writes the @2x and plain versions beside a 3x picture.
//
// Runs on the offscreen platform; the output depends only on the inputs.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kJpegQuality = 90;

int usage() {
    std::fprintf(stderr,
                 "usage: halvane-iconrender [--scales 1,2,3] -o DIR FILE.svg...\n"
                 "       halvane-iconrender --cover WxH IN OUT\n"
                 "       halvane-iconrender --downscale IN@3x.EXT\n");
    return 2;
}

bool isJpegName(const QString& name) {
    return name.endsWith(".jpg", Qt::CaseInsensitive) || name.endsWith(".jpeg", Qt::CaseInsensitive);
}

// Written beside the target and renamed, so a reader never sees half a file.
bool save(const QImage& image, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    const bool jpeg = isJpegName(path);
    QImageWriter writer(&file, jpeg ? "jpeg" : "png");
    if (jpeg) {
        writer.setQuality(kJpegQuality);
        writer.setOptimizedWrite(true);
    } else {
        writer.setCompression(9);
    }
    // Qt reads "@3x" in a file name as a device pixel ratio; here a pixel is a pixel.
    QImage source = image;
    source.setDevicePixelRatio(1.0);
    // JPEG has no alpha: whatever is transparent lands on white.
    QImage out = source;
    if (jpeg) {
        out = QImage(image.size(), QImage::Format_RGB32);
        out.fill(Qt::white);
        QPainter p(&out);
        p.drawImage(0, 0, source);
    }
    if (!writer.write(out)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return file.commit();
}

// "name" + "@2x" before the extension; scale 1 keeps the plain name.
QString scaledName(const QString& base, const QString& extension, int scale) {
    return scale == 1 ? base + extension : base + QString("@%1x").arg(scale) + extension;
}

bool renderSvg(const QString& svgPath, const QDir& out, const std::vector<int>& scales) {
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "%s: not a readable SVG\n", qPrintable(svgPath));
        return false;
    }
    const QSize points = renderer.defaultSize();
    if (points.isEmpty()) {
        std::fprintf(stderr, "%s: no width and height\n", qPrintable(svgPath));
        return false;
    }
    QString name = QFileInfo(svgPath).fileName();
    name.chop(4); // ".svg"
    QString extension = ".png";
    if (isJpegName(name)) {
        extension = name.mid(name.lastIndexOf('.'));
        name.truncate(name.lastIndexOf('.'));
    }
    for (int scale : scales) {
        QImage image(points * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                                   QPainter::TextAntialiasing);
            renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(points * scale)));
        }
        if (!save(image, out.filePath(scaledName(name, extension, scale)))) return false;
    }
    return true;
}

bool parseSize(const QString& text, QSize* size) {
    const QStringList parts = text.split('x');
    if (parts.size() != 2) return false;
    bool okW = false, okH = false;
    *size = QSize(parts[0].toInt(&okW), parts[1].toInt(&okH));
    return okW && okH && !size->isEmpty();
}

int cover(const QString& sizeText, const QString& in, const QString& out) {
    QSize size;
    if (!parseSize(sizeText, &size)) return usage();
    QImage photo(in);
    photo.setDevicePixelRatio(1.0);
    if (photo.isNull()) {
        std::fprintf(stderr, "%s: cannot read the picture\n", qPrintable(in));
        return 1;
    }
    QImage scaled = photo.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage cut = scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2,
                             size.width(), size.height());
    return save(cut.convertToFormat(QImage::Format_RGB32), out) ? 0 : 1;
}

// From NAME@3x.EXT: NAME@2x.EXT at two thirds and NAME.EXT at a third, each
// reduced from the 3x picture (rounded to whole pixels).
int downscale(const QString& in) {
    const QFileInfo info(in);
    const QString file = info.fileName();
    const int at = file.lastIndexOf("@3x.");
    if (at < 0) return usage();
    const QString base = file.left(at);
    const QString extension = file.mid(at + 3);
    QImage full(in);
    full.setDevicePixelRatio(1.0);
    if (full.isNull()) {
        std::fprintf(stderr, "%s: cannot read the picture\n", qPrintable(in));
        return 1;
    }
    for (int scale : {2, 1}) {
        const QSize size(int(std::lround(full.width() * scale / 3.0)), int(std::lround(full.height() * scale / 3.0)));
        QImage small = full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!save(small, info.dir().filePath(scaledName(base, extension, scale)))) return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Fonts for the lettering in the drawings need a GUI application; no
    // screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt asks for a private runtime folder, which a build machine may lack.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray runtime = QDir::tempPath().toUtf8() + "/halvane-iconrender-" + QByteArray::number(getuid());
        ::mkdir(runtime.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage();
    if (args[0] == "--cover") return args.size() == 4 ? cover(args[1], args[2], args[3]) : usage();
    if (args[0] == "--downscale") return args.size() == 2 ? downscale(args[1]) : usage();

    std::vector<int> scales = {1, 2, 3};
    QString outFolder;
    QStringList svgs;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            outFolder = args[++i];
        } else if (args[i] == "--scales" && i + 1 < args.size()) {
            scales.clear();
            for (const QString& s : args[++i].split(',')) {
                const int scale = s.toInt();
                if (scale < 1 || scale > 4) return usage();
                scales.push_back(scale);
            }
        } else if (args[i].endsWith(".svg")) {
            svgs << args[i];
        } else {
            return usage();
        }
    }
    if (outFolder.isEmpty() || svgs.isEmpty() || scales.empty()) return usage();
    QDir out(outFolder);
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "%s: cannot make the folder\n", qPrintable(outFolder));
        return 1;
    }
    int failures = 0;
    for (const QString& svg : svgs)
        if (!renderSvg(svg, out, scales)) ++failures;
    return failures == 0 ? 0 : 1;
}
