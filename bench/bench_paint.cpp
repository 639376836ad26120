// Cost of one drag step on the canvas, end to end, beside the least a widget
// can do for the same visible change; and of rebuilding the views after an
// Open, repaint included, beside filling both views whole.

#include "ratioreport.h"

#include "document/document.h"
#include "ui/applicationsetup.h"
#include "ui/editor.h"
#include "ui/form1.h"
#include "ui/surfaceview.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

/// A bare widget that keeps its pixels in an image and repaints one square.
class Baseline : public QWidget
{
public:
    Baseline()
        : m_image(384, 384, QImage::Format_RGB32)
    {
        m_image.fill(Qt::lightGray);
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(384, 384);
    }

    void paintSquare(int cell, QRgb colour)
    {
        const QRect square(12 * (cell % 32) + 1, 12 * (cell / 32 % 32) + 1, 11, 11);
        for (int y = square.top(); y <= square.bottom(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(m_image.scanLine(y));
            std::fill(line + square.left(), line + square.right() + 1, colour);
        }
        update(square);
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

QPointF cellCentre(int cell)
{
    return QPointF(12 * (cell % 32) + 6 + 2, 12 * (cell / 32 % 32) + 6 + 2);
}

void BM_BaselineSquare(benchmark::State &state)
{
    Baseline widget;
    widget.show();
    QApplication::processEvents();
    int cell = 0;
    for (auto _ : state) {
        widget.paintSquare(cell, (cell & 1) ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
        QApplication::processEvents();
        cell = (cell + 33) % 1024;
    }
}
BENCHMARK(BM_BaselineSquare);

void BM_CanvasDragStep(benchmark::State &state)
{
    const bool thick = state.range(0) != 0;
    dotwren::Editor editor;
    dotwren::MainWindow &window = editor.window();
    window.ChkFuto->setChecked(thick);
    window.show();
    QApplication::processEvents();
    QWidget *canvas = window.PicEdit;
    int cell = 0;
    for (auto _ : state) {
        const QPointF pos = cellCentre(cell);
        QMouseEvent move(QEvent::MouseMove, pos, canvas->mapToGlobal(pos), Qt::NoButton,
                         (cell & 1) ? Qt::LeftButton : Qt::RightButton, {});
        QApplication::sendEvent(canvas, &move);
        QApplication::processEvents();
        cell = (cell + 33) % 1024;
    }
    state.SetLabel(thick ? "thick brush" : "thin brush");
}
BENCHMARK(BM_CanvasDragStep)->Arg(0)->Arg(1);

// Repainting one cell over and over: the readout stays, so this shows what the
// readout adds to a drag step.
void BM_SameCell(benchmark::State &state)
{
    dotwren::Editor editor;
    dotwren::MainWindow &window = editor.window();
    window.show();
    QApplication::processEvents();
    QWidget *canvas = window.PicEdit;
    int i = 0;
    for (auto _ : state) {
        const QPointF pos = cellCentre(40);
        QMouseEvent move(QEvent::MouseMove, pos, canvas->mapToGlobal(pos), Qt::NoButton,
                         (i++ & 1) ? Qt::LeftButton : Qt::RightButton, {});
        QApplication::sendEvent(canvas, &move);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SameCell);

// The views repaint what the surfaces tell them; an opened picture replaces
// the image as Open's does (which puts it on picMonitor and rebuilds the two
// views from it), or two views of the same size and place over the canvas and
// the preview are filled whole in one box each.
void viewsRepainted(benchmark::State &state, bool rebuild)
{
    dotwren::Editor editor;
    dotwren::MainWindow &window = editor.window();
    std::vector<dotwren::SurfaceView *> fills;
    if (!rebuild) {
        for (const dotwren::SurfaceView *shown : {window.PicEdit, window.PicMon_L}) {
            auto *fill = new dotwren::SurfaceView(QStringLiteral("fill"), shown->geometry(), shown->border(),
                                                  dotwren::TransparentColor, shown->parentWidget());
            fill->raise();
            fills.push_back(fill);
        }
    }
    window.show();
    QApplication::processEvents();
    dotwren::Document &document = editor.state().document();
    QImage picture(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            picture.setPixel(x, y, qRgb(8 * x, 8 * y, 128));
    document.replace(picture);
    int shade = 0;
    for (auto _ : state) {
        if (rebuild) {
            if (!document.replace(picture))
                state.SkipWithError("no memory for the picture");
        } else {
            const dotwren::Color c = dotwren::rgbColor(0, 0, ++shade & 255);
            for (dotwren::SurfaceView *fill : fills) {
                dotwren::Surface &surface = fill->surface();
                surface.fillBox(0, 0, surface.width() - 1, surface.height() - 1, c);
            }
        }
        QApplication::processEvents();
    }
}

void BM_RebuildViewsRepainted(benchmark::State &state)
{
    viewsRepainted(state, true);
}
BENCHMARK(BM_RebuildViewsRepainted);

void BM_FillViewsRepainted(benchmark::State &state)
{
    viewsRepainted(state, false);
}
BENCHMARK(BM_FillViewsRepainted);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dotwren::prepareApplication(app);
    return dotwren::bench::runWithRatios(
        argc, argv,
        {
            {"Drag step, thin brush", "BM_CanvasDragStep/0", "BM_BaselineSquare", 0},
            {"Drag step, thick brush", "BM_CanvasDragStep/1", "BM_BaselineSquare", 0},
            {"Same cell again (no readout change)", "BM_SameCell", "BM_BaselineSquare", 0},
            {"Replace (RebuildViews), views repainted", "BM_RebuildViewsRepainted", "BM_FillViewsRepainted", 0},
        });
}
