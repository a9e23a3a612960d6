// vexa-test-photos FOLDER COUNT [WIDTH HEIGHT]: writes COUNT JPEG photos photo-NNNN.jpg into FOLDER, each a
// gradient of its own colours with a bright square in its top-left quarter, so that a thumbnail shows which
// photo it came from and that it is not stretched or mirrored.
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QString>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: vexa-test-photos FOLDER COUNT [WIDTH HEIGHT]\n");
        return 2;
    }
    const int count = std::atoi(argv[2]);
    const int width = argc == 5 ? std::atoi(argv[3]) : 640;
    const int height = argc == 5 ? std::atoi(argv[4]) : 480;
    if (count < 0 || width <= 0 || height <= 0)
        return 2;
    for (int i = 0; i < count; ++i) {
        QImage image(width, height, QImage::Format_RGB32);
        const int hue = (i * 37) % 360;
        for (int y = 0; y < height; ++y) {
            const QColor colour = QColor::fromHsv(hue, 200, 80 + 150 * y / height);
            const QRgb rgb = colour.rgb();
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = rgb;
        }
        QPainter painter(&image);
        painter.fillRect(width / 8, height / 8, width / 4, height / 4, Qt::white);
        painter.end();
        const QString path =
            QString::fromLocal8Bit(argv[1]) + QStringLiteral("/photo-%1.jpg").arg(i, 4, 10, QChar('0'));
        if (!image.save(path, "JPEG", 85)) {
            std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
