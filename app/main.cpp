#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmoor"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMOOR_VERSION));

    // Until the main window lands, an empty window shows that the app starts.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quillmoor"));
    window.resize(1100, 720);
    window.show();
    return QApplication::exec();
}
