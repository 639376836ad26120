// The least a Qt program does to put up a window like Dotwren's: a main window
// with a menu bar over a 598 x 429 area painted from an image. Start-up of
// the real program is measured against this one.

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QWidget>

namespace {

class ImageArea : public QWidget
{
public:
    ImageArea()
        : m_image(598, 429, QImage::Format_RGB32)
    {
        m_image.fill(qRgb(0, 0, 128));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(m_image.size());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(0, 0, m_image);
    }

private:
    QImage m_image;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.menuBar()->addMenu(QStringLiteral("&Help"));
    window.setCentralWidget(new ImageArea);
    window.show();
    return app.exec();
}
