#include "ui/accessibility.h"

#include "colour/palettegrid.h"
#include "core/editorsurfaces.h"
#include "ui/form1.h"
#include "ui/frm256.h"
#include "ui/frmabout.h"
#include "ui/readoutlabel.h"
#include "ui/surfaceview.h"
#include "ui/wrapanywherelabel.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include <algorithm>
#include <utility>
#include <vector>

namespace dotwren {

namespace {

/// What a widget is to a screen reader. Kept in a property and read at every
/// question, not when the interface is made: Qt makes a widget's interface
/// as soon as anything about it changes, often inside its constructor,
/// before a window can say what its controls are.
enum class Kind {
    Plain,      ///< nothing said: a client area, as Qt has it
    Window,     ///< a top-level window
    Dialog,     ///< a dialog window
    Group,      ///< holds other controls
    Picture,    ///< a fixed picture, described by its name
    ImageView,  ///< shows the picture being drawn, at the pitch in PitchProperty
    Slot,       ///< a colour slot: its name followed by the colour it holds
    Palette16,  ///< the sixteen-colour palette, a list of cells
    Palette256, ///< the 256-colour palette, a list of cells
    Pressable,  ///< a picture that does something when clicked
    Text,       ///< a picture of a text, which its name holds
};

const char *const KindProperty = "dotwrenAccessibleKind";
const char *const PitchProperty = "dotwrenAccessiblePitch";

Kind kindOf(const QWidget *widget)
{
    const QVariant kind = widget->property(KindProperty);
    return kind.isValid() ? Kind(kind.toInt()) : Kind::Plain;
}

void claim(QWidget *widget);

void describe(QWidget *widget, Kind kind, const QString &name, const QString &description = {})
{
    widget->setProperty(KindProperty, int(kind));
    claim(widget);
    widget->setAccessibleName(name);
    if (!description.isEmpty())
        widget->setAccessibleDescription(description);
}

void describeImage(SurfaceView *view, int pitch, const QString &name)
{
    describe(view, Kind::ImageView, name);
    view->setProperty(PitchProperty, pitch);
}

/// A left or right click at `pos`, as the mouse would give it: the same
/// path, so an action does exactly what the click does.
void clickAt(QWidget *widget, QPoint pos, Qt::MouseButton button)
{
    const QPointF local(pos);
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

bool clickForAction(QWidget *widget, QPoint pos, const QString &action)
{
    if (action == leftClickActionName())
        clickAt(widget, pos, Qt::LeftButton);
    else if (action == rightClickActionName())
        clickAt(widget, pos, Qt::RightButton);
    else
        return false;
    return true;
}

/// The cells of the picture an image view shows, with the number of each
/// colour, most frequent first: what a glance at the picture tells.
QString pictureSummary(const SurfaceView &view, int pitch)
{
    const Surface &surface = view.surface();
    const int cells = EditorSurfaces::ImageCells;
    QHash<quint32, int> counts;
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
            if (const std::optional<Color> c = surface.readPixel(x * pitch + pitch / 2, y * pitch + pitch / 2))
                ++counts[c->bbggrr()];
    std::vector<std::pair<quint32, int>> sorted(counts.keyValueBegin(), counts.keyValueEnd());
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    constexpr std::size_t Named = 4;
    QStringList parts;
    for (std::size_t i = 0; i < std::min(sorted.size(), Named); ++i)
        parts << QStringLiteral("%1 %2 ドット").arg(spokenColorName(Color(sorted[i].first))).arg(sorted[i].second);
    QString summary = QStringLiteral("%1 × %1 ドットの絵。").arg(cells) + parts.join(QStringLiteral("、"));
    if (sorted.size() > Named)
        summary += QStringLiteral("、ほか %1 色").arg(sorted.size() - Named);
    return summary;
}

class DescribedWidget;

/// One cell of a palette: its colour, read from the palette where a click at
/// its centre would read it.
class PaletteCell
    : public QAccessibleInterface
    , public QAccessibleActionInterface
{
public:
    PaletteCell(DescribedWidget *palette, int index, QRect rect)
        : m_palette(palette)
        , m_index(index)
        , m_rect(rect)
    {
    }

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override { return {}; }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {leftClickActionName(), rightClickActionName()}; }
    void doAction(const QString &action) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    QRect surfaceRect() const { return m_rect; }

private:
    DescribedWidget *m_palette;
    int m_index;
    QRect m_rect; ///< on the palette's surface, its grid lines included
};

/// The interface of every widget that Qt has none of its own for: our
/// picture boxes, labels and windows.
class DescribedWidget
    : public QAccessibleWidget
    , public QAccessibleImageInterface
{
public:
    explicit DescribedWidget(QWidget *widget)
        : QAccessibleWidget(widget)
    {
    }

    ~DescribedWidget() override
    {
        for (QAccessible::Id id : m_cellIds)
            QAccessible::deleteAccessibleInterface(id);
    }

    SurfaceView *view() const { return qobject_cast<SurfaceView *>(widget()); }
    Kind kind() const { return kindOf(widget()); }

    QAccessible::Role role() const override
    {
        if (qobject_cast<const ReadoutLabel *>(widget()) || qobject_cast<const WrapAnywhereLabel *>(widget()))
            return QAccessible::StaticText;
        switch (kind()) {
        case Kind::Plain: return widget()->isWindow() ? QAccessible::Window : QAccessible::Client;
        case Kind::Window: return QAccessible::Window;
        case Kind::Dialog: return QAccessible::Dialog;
        case Kind::Group: return QAccessible::Grouping;
        case Kind::Picture:
        case Kind::ImageView:
        case Kind::Slot: return QAccessible::Graphic;
        case Kind::Palette16:
        case Kind::Palette256: return QAccessible::List;
        case Kind::Pressable: return QAccessible::Button;
        case Kind::Text: return QAccessible::StaticText;
        }
        return QAccessible::Client;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            if (const auto *readout = qobject_cast<const ReadoutLabel *>(widget()))
                return readout->text();
            if (const auto *label = qobject_cast<const WrapAnywhereLabel *>(widget()))
                return label->text();
            if (kind() == Kind::Slot)
                return widget()->accessibleName() + QStringLiteral("：") + spokenColorName(view()->backColor());
        }
        if (t == QAccessible::Description && kind() == Kind::ImageView)
            return imageDescription();
        return QAccessibleWidget::text(t);
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ImageInterface && role() == QAccessible::Graphic && view())
            return static_cast<QAccessibleImageInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The image interface: what the picture shows, and where.
    QString imageDescription() const override
    {
        switch (kind()) {
        case Kind::ImageView: return pictureSummary(*view(), widget()->property(PitchProperty).toInt());
        case Kind::Slot: return spokenColorName(view()->backColor());
        default: return widget()->accessibleDescription();
        }
    }
    QSize imageSize() const override { return std::as_const(*view()).surface().size(); }
    QPoint imagePosition() const override { return widget()->mapToGlobal(view()->innerOrigin()); }

    // The palettes' cells follow the widget's own children, which they have none of.
    int childCount() const override { return QAccessibleWidget::childCount() + int(cells().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        const std::vector<PaletteCell *> &all = cells();
        return index - own < int(all.size()) ? all[size_t(index - own)] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const std::vector<PaletteCell *> &all = cells();
        const auto it = std::find(all.begin(), all.end(), child);
        if (it != all.end())
            return QAccessibleWidget::childCount() + int(it - all.begin());
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (PaletteCell *cell : cells())
            if (cell->rect().contains(x, y))
                return cell;
        return QAccessibleWidget::childAt(x, y);
    }

    QStringList actionNames() const override
    {
        if (kind() == Kind::Pressable)
            return {leftClickActionName(), rightClickActionName()};
        return QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (kind() == Kind::Pressable && clickForAction(widget(), widget()->rect().center(), action))
            return;
        QAccessibleWidget::doAction(action);
    }

private:
    /// Made when first asked for, as Qt makes its own tables' cells.
    const std::vector<PaletteCell *> &cells() const
    {
        const Kind k = kind();
        if (m_cells.empty() && (k == Kind::Palette16 || k == Kind::Palette256)) {
            auto *self = const_cast<DescribedWidget *>(this);
            const bool sixteen = k == Kind::Palette16;
            const int columns = sixteen ? 8 : 16;
            const int rows = sixteen ? 2 : 16;
            const PixelFraction height = sixteen ? Palette16CellHeight : PaletteCellWidth;
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < columns; ++column) {
                    // The first cell of the sixteen lies under the patch that
                    // covers the palette's corner; no click reaches it.
                    if (sixteen && row == 0 && column == 0)
                        continue;
                    const QRect rect(QPoint(cellEdge(column, PaletteCellWidth), cellEdge(row, height)),
                                     QPoint(cellEdge(column + 1, PaletteCellWidth), cellEdge(row + 1, height)));
                    auto *cell = new PaletteCell(self, columns * row + column, rect);
                    self->m_cells.push_back(cell);
                    self->m_cellIds.push_back(QAccessible::registerAccessibleInterface(cell));
                }
            }
        }
        return m_cells;
    }

    std::vector<PaletteCell *> m_cells;
    std::vector<QAccessible::Id> m_cellIds;
};

bool PaletteCell::isValid() const
{
    return m_palette->isValid();
}

QWindow *PaletteCell::window() const
{
    return m_palette->window();
}

QAccessibleInterface *PaletteCell::parent() const
{
    return m_palette;
}

QString PaletteCell::text(QAccessible::Text t) const
{
    const SurfaceView *view = m_palette->view();
    if (t == QAccessible::Name && view) {
        const QPoint centre = m_rect.center();
        if (const std::optional<Color> c = view->surface().readPixel(centre.x(), centre.y()))
            return spokenColorName(*c);
    }
    return {};
}

QRect PaletteCell::rect() const
{
    const SurfaceView *view = m_palette->view();
    if (!view)
        return {};
    return QRect(view->mapToGlobal(m_rect.topLeft() + view->innerOrigin()), m_rect.size());
}

void PaletteCell::doAction(const QString &action)
{
    if (SurfaceView *view = m_palette->view())
        clickForAction(view, m_rect.center() + view->innerOrigin(), action);
}

QAccessibleInterface *describedWidgets(const QString &key, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // Asked for each class up from the widget's own. Ours are claimed by
    // their own names, before Qt's factory can answer for their base; a
    // widget that gets here as a plain QWidget has nothing better anywhere.
    const bool described = key == QLatin1String("QWidget") && widget->property(KindProperty).isValid();
    if (described || qobject_cast<SurfaceView *>(widget) || qobject_cast<ReadoutLabel *>(widget)
        || qobject_cast<WrapAnywhereLabel *>(widget) || qobject_cast<PaletteWindow *>(widget)
        || qobject_cast<AboutWindow *>(widget))
        return new DescribedWidget(widget);
    return nullptr;
}

/// A label that opens an address when clicked, shown as a link.
class LinkLabel : public QAccessibleWidget
{
public:
    explicit LinkLabel(QWidget *label)
        : QAccessibleWidget(label, QAccessible::Link)
    {
        addControllingSignal(QStringLiteral("clicked()"));
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString address = static_cast<const QLabel *>(widget())->text();
            return address.isEmpty() ? widget()->accessibleName() : address;
        }
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            clickAt(widget(), widget()->rect().center(), Qt::LeftButton);
    }
};

QAccessibleInterface *linkLabels(const QString &key, QObject *object)
{
    // The About window's links are labels of a class of its own.
    if (object && object->isWidgetType() && key.endsWith(QLatin1String("ClickLabel")))
        return new LinkLabel(static_cast<QWidget *>(object));
    return nullptr;
}

// Before any widget exists: Qt makes a widget's interface the first time
// anything about it changes, and keeps it.
void installFactories()
{
    QAccessible::installFactory(linkLabels);
    QAccessible::installFactory(describedWidgets);
}
Q_CONSTRUCTOR_FUNCTION(installFactories)

/// Makes sure `widget` gets its interface from here. Qt asks the factory
/// installed last first, and the application installs its own after ours;
/// a plain QWidget, which ours takes only once described, may have been
/// given Qt's interface before that.
void claim(QWidget *widget)
{
    static const bool first = [] {
        QAccessible::removeFactory(describedWidgets);
        QAccessible::installFactory(describedWidgets);
        return true;
    }();
    Q_UNUSED(first);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    if (iface && !dynamic_cast<DescribedWidget *>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

} // namespace

QString leftClickActionName()
{
    return QStringLiteral("左クリック");
}

QString rightClickActionName()
{
    return QStringLiteral("右クリック");
}

QString spokenColorName(Color c)
{
    static const std::array<const char *, StandardColors.size()> names = {
        "黒",   "紺", "緑",   "青緑", "栗色", "紫",   "オリーブ", "透明",
        "灰色", "青", "黄緑", "水色", "赤",   "赤紫", "黄",       "白",
    };
    const auto it = std::find(StandardColors.begin(), StandardColors.end(), c);
    if (it != StandardColors.end())
        return QString::fromUtf8(names[size_t(it - StandardColors.begin())]);
    return QStringLiteral("赤 %1、緑 %2、青 %3").arg(c.red()).arg(c.green()).arg(c.blue());
}

void announceNameChange(QWidget *widget)
{
    // Sent whether or not anyone listens, as Qt's own labels do: a screen
    // reader may start at any time and find the bridge already waiting.
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void describeForAccessibility(MainWindow &w)
{
    describe(w.centralWidget(), Kind::Group, QStringLiteral("Dotwren の画面"));
    w.menuBar()->setAccessibleName(QStringLiteral("メニューバー"));
    w.mnuFIle->setAccessibleName(QStringLiteral("ファイル"));
    w.mnuFileNewName->setAccessibleName(QStringLiteral("名前を付けて保存"));
    w.mnuHelp->setAccessibleName(QStringLiteral("ヘルプ"));
    describeImage(w.PicEdit, EditorSurfaces::CellPitch, QStringLiteral("キャンバス（12 倍に拡大したマス目）"));
    w.PicEdit->setAccessibleDescription(QStringLiteral("左ボタンで左ボタンの色、ほかのボタンで右ボタンの色を塗ります"));
    describeImage(w.picMonitor, 1, QStringLiteral("等倍の表示"));
    describeImage(w.PicMon_L, EditorSurfaces::PreviewPitch, QStringLiteral("2 倍の表示"));
    describe(w.Picture3, Kind::Group, QStringLiteral("等倍の表示の枠"));
    describe(w.Picture4, Kind::Group, QStringLiteral("2 倍の表示の枠"));
    describe(w.PicBack, Kind::Picture, QStringLiteral("キャンバスの目盛り"));
    describe(w.Picture10, Kind::Picture, QStringLiteral("太筆の絵"));
    w.ChkFuto->setAccessibleDescription(QStringLiteral("2 × 2 マスの筆で塗ります"));
    describe(w.Frame1, Kind::Group, QStringLiteral("16 色パレットの枠"));
    describe(w.picColorBox, Kind::Palette16, QStringLiteral("16 色パレット"),
             QStringLiteral("クリックしたボタンにその色が入ります"));
    describe(w.Picture8, Kind::Picture, QStringLiteral("16 色パレットの左上の覆い"));
    describe(w.Picture5, Kind::Group, QStringLiteral("マウスと消しゴムの台"));
    describe(w.PicErazer, Kind::Pressable, QStringLiteral("透明消しゴム"),
             QStringLiteral("クリックしたボタンに透明の色が入ります"));
    describe(w.Picture9, Kind::Picture, QStringLiteral("消しゴムの影"));
    describe(w.PicMouse, Kind::Picture, QStringLiteral("マウスの絵"),
             QStringLiteral("左右のボタンに今の色が表示されます"));
    describe(w.PicLeft, Kind::Slot, QStringLiteral("左ボタンの色"));
    describe(w.PicRight, Kind::Slot, QStringLiteral("右ボタンの色"));
    describe(w.Picture6, Kind::Picture, QStringLiteral("マウスのコード"));
    describe(w.Picture7, Kind::Picture, QStringLiteral("マウスのコードの影"));
    describe(w.Picture1, Kind::Picture, QStringLiteral("マウスの影"));
    w.LblPoint->setAccessibleDescription(QStringLiteral("ポインターのいるマス（横, 縦）"));
}

void describeForAccessibility(PaletteWindow &w)
{
    describe(&w, Kind::Window, {});
    describe(w.PicColor256, Kind::Palette256, QStringLiteral("256 色パレット"),
             QStringLiteral("クリックしたボタンにその色が入ります"));
}

void describeForAccessibility(AboutWindow &w)
{
    describe(&w, Kind::Dialog, {});
    describe(w.Picture4, Kind::Picture, QStringLiteral("Dotwren のアイコン"));
    describe(w.picIcon, Kind::Picture, QStringLiteral("製作者の顔の絵"));
    w.Label1->setAccessibleName(QStringLiteral("ホームページのアドレス（なし）"));
    w.LblMail->setAccessibleName(QStringLiteral("メールアドレス（なし）"));
    describe(w.Picture1, Kind::Group, QStringLiteral("クレジットの帯"));
    if (auto *inner = w.Picture1->findChild<QWidget *>(QStringLiteral("Picture1Inner"), Qt::FindDirectChildrenOnly))
        describe(inner, Kind::Group, QStringLiteral("クレジット"));
    QString credit = w.creditText();
    credit.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    describe(w.Picture2, Kind::Text, credit);
}

} // namespace dotwren
