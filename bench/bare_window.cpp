// The yardstick for start-up: a bare Qt window that shows a 640 x 480 image and quits after its
// first paint. bench/startup.sh times it against the game's window on the demo stage.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class Bare : public QWidget {
public:
    Bare() : FImage(640, 480, QImage::Format_RGBX8888) {
        FImage.fill(Qt::darkGreen);
        resize(640, 480);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).drawImage(0, 0, FImage);
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }

private:
    QImage FImage;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Bare w;
    w.show();
    return app.exec();
}
