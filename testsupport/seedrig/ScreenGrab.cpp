// Saves a picture of an X window (or of the whole screen) as PNG, for the
// end-to-end test and the demo: wizard_screen_grab <file.png> [window id].
// It runs on the display that DISPLAY names.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "Usage: %s <file.png> [window id]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        std::fprintf(stderr, "No screen\n");
        return 1;
    }
    const WId window = argc == 3 ? static_cast<WId>(QByteArray(argv[2]).toULongLong(nullptr, 0)) : 0;
    const QPixmap picture = screen->grabWindow(window);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "Unable to save %s\n", argv[1]);
        return 1;
    }
    return 0;
}
