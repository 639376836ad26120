// A control that the table makes of another kind than the window takes it
// for: the program must stop at once, naming the control and both kinds.

#include "ui/controltable.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

#include <array>

namespace {

struct Row
{
    const char *name;
};

constexpr std::array Rows = {Row{"Frame"}, Row{"ChkSomething"}};
constexpr auto Containers = dotwren::controltable::containers(Rows, "window");

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    const dotwren::controltable::ControlSet<Rows, Containers> controls(&window, [](const Row &row, QWidget *parent) {
        if (qstrcmp(row.name, "Frame") == 0)
            return static_cast<QWidget *>(new QWidget(parent));
        return static_cast<QWidget *>(new QCheckBox(parent));
    });
    QCheckBox *box = controls.get<QCheckBox>("ChkSomething");
    if (!box || box->objectName() != QLatin1String("ChkSomething") || box->parentWidget() != &window)
        return 1;
    controls.get<QPushButton>("ChkSomething");
    return 0;
}
