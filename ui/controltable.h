#pragma once

#include <QString>
#include <QWidget>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace dotwren {

/// Building a window's controls from its geometry table: a constexpr array of
/// rows, each with at least a `name` and, where controls stand inside other
/// controls, a `container`. Everything here that can go wrong with a table
/// goes wrong while compiling.
namespace controltable {

/// The container of a control that stands on the window itself.
inline constexpr std::size_t OnTheWindow = std::size_t(-1);

/// Where the control `name` stands in `table`. Evaluated while compiling, so
/// a name that the table lacks does not compile.
template<class Control, std::size_t N>
consteval std::size_t indexOf(const std::array<Control, N> &table, std::string_view name)
{
    for (std::size_t i = 0; i < N; ++i)
        if (name == table[i].name)
            return i;
    throw "no control of this name in the window's geometry table";
}

/// For each row, where its container stands in the table, or OnTheWindow
/// when the row names `window`, or names no container at all. Each name
/// stands once, and a container comes before the controls it holds.
template<class Control, std::size_t N>
consteval std::array<std::size_t, N> containers(const std::array<Control, N> &table, std::string_view window)
{
    std::array<std::size_t, N> result{};
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = 0; j < i; ++j)
            if (std::string_view(table[i].name) == table[j].name)
                throw "two controls of one name in the window's geometry table";
        result[i] = OnTheWindow;
        if constexpr (requires { table[i].container; }) {
            const std::string_view container = table[i].container;
            if (container == window)
                continue;
            result[i] = N;
            for (std::size_t j = 0; j < i; ++j)
                if (container == table[j].name)
                    result[i] = j;
            if (result[i] == N)
                throw "a container must stand in the table before the controls it holds";
        }
    }
    return result;
}

/// The controls of one window, made from its table `Table`, whose containers
/// `Containers` gives (see containers()).
template<const auto &Table, const auto &Containers>
class ControlSet
{
public:
    /// A control's name, checked against the table while compiling.
    struct Name
    {
        consteval Name(const char *name)
            : index(indexOf(Table, name))
        {
        }
        std::size_t index;
    };

    /// Makes every control of the table, in its order, with
    /// `make(row, container)`; the container is the one the row names, else
    /// `window`. Each control is named as its row. Then the controls of each
    /// container are stacked as the table lists them, topmost first.
    template<class Make>
    ControlSet(QWidget *window, Make &&make)
    {
        for (std::size_t i = 0; i < Table.size(); ++i) {
            QWidget *container = Containers[i] == OnTheWindow ? window : m_widgets[Containers[i]];
            QWidget *widget = make(Table[i], container);
            widget->setObjectName(QString::fromLatin1(Table[i].name));
            m_widgets[i] = widget;
        }
        // Each one lowered in turn ends up under the ones lowered before it.
        for (QWidget *widget : m_widgets)
            widget->lower();
    }

    /// The control `name`, of the kind the window takes it for. A table that
    /// made it of another kind stops the program at once, saying so.
    template<class Widget>
    Widget *get(Name name) const
    {
        QWidget *widget = m_widgets[name.index];
        auto *asKind = qobject_cast<Widget *>(widget);
        if (!asKind)
            qFatal("Control %s was made a %s from the geometry table; the window takes it for a %s",
                   Table[name.index].name, widget->metaObject()->className(), Widget::staticMetaObject.className());
        return asKind;
    }

    /// Calls `f(row, control)` for every row of the table, in its order.
    template<class F>
    void forEach(F &&f) const
    {
        for (std::size_t i = 0; i < Table.size(); ++i)
            f(Table[i], m_widgets[i]);
    }

private:
    std::array<QWidget *, std::tuple_size_v<std::remove_cvref_t<decltype(Table)>>> m_widgets{};
};

} // namespace controltable
} // namespace dotwren
