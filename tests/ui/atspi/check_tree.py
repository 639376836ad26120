"""Reads Dotwren's windows over AT-SPI, as a screen reader does, and checks
the names and roles of their controls; presses a palette cell, the palette
button and the Version entry through their actions and checks what the bus
reports. Run by run_atspi.sh, which gives it and the program a bus and a
display of their own.

Usage: check_tree.py PROGRAM
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

PROGRAM = sys.argv[1]
TITLE = "Dotwren ドットレン"
failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message, flush=True)


def check(condition, message):
    if not condition:
        fail(message)
    return condition


def children(node):
    return [c for c in node if c is not None]


def walk(node):
    yield node
    for child in children(node):
        yield from walk(child)


def named(root, name, role=None):
    for node in walk(root):
        if node.name == name and (role is None or node.getRoleName() == role):
            return node
    return None


def action(node, name):
    """Runs the action `name` of `node`; False when it has none of that name."""
    actions = node.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == name:
            return actions.doAction(i)
    fail(f"{node.name!r} has no action {name!r}, only "
         f"{[actions.getName(i) for i in range(actions.nActions)]}")
    return False


def application(pid):
    for app in children(pyatspi.Registry.getDesktop(0)):
        if app.get_process_id() == pid:
            return app
    return None


def window(app, name, role):
    for node in children(app):
        if node.name == name and node.getRoleName() == role:
            return node
    return None


def unnamed(root, exempt=("separator",)):
    """Every object below `root` that has no name, or a role that says nothing."""
    bad = []
    for node in walk(root):
        role = node.getRoleName()
        if role in exempt:
            continue
        if not node.name or role in ("filler", "unknown", "invalid"):
            bad.append((role, node.name))
    return bad


# What the main window holds: each name with its role.
MAIN_CONTROLS = [
    ("キャンバス（12 倍に拡大したマス目）", "image"),
    ("等倍の表示", "image"),
    ("2 倍の表示", "image"),
    ("16 色パレット", "list"),
    ("透明消しゴム", "push button"),
    ("マウスの絵", "image"),
    ("左ボタンの色：黒", "image"),
    ("右ボタンの色：透明", "image"),
    ("太筆", "check box"),
    ("256色 パレット", "push button"),
    ("MousePoint", "label"),
]

# The sixteen-colour palette's cells after the one under the cover patch.
PALETTE16 = ["白", "赤", "黄", "黄緑", "水色", "青", "赤紫", "黒", "灰色", "栗色", "オリーブ", "緑",
             "青緑", "紺", "紫"]


def steps(app_holder, events):
    """The checks, one step at a time; each yield waits that many seconds."""
    process = subprocess.Popen([PROGRAM])
    app_holder.append(process)

    deadline = time.monotonic() + 30
    main = None
    while main is None:
        app = application(process.pid)
        main = app and window(app, TITLE, "frame")
        if main is None:
            if time.monotonic() > deadline or process.poll() is not None:
                fail("the main window never reached the bus")
                return
            yield 0.1

    for name, role in MAIN_CONTROLS:
        node = named(main, name)
        if check(node is not None, f"main window: nothing named {name!r}"):
            check(node.getRoleName() == role, f"{name!r} is a {node.getRoleName()!r}, not a {role!r}")
    check(unnamed(main) == [], f"main window: objects without a name or a role: {unnamed(main)}")

    canvas = named(main, "キャンバス（12 倍に拡大したマス目）")
    if canvas is not None:
        check(canvas.description == "32 × 32 ドットの絵。透明 1024 ドット",
              f"the canvas describes an empty picture as {canvas.description!r}")

    palette = named(main, "16 色パレット", "list")
    if palette is not None:
        cells = children(palette)
        check([c.name for c in cells] == PALETTE16, f"the palette's cells are {[c.name for c in cells]}")
        check(all(c.getRoleName() == "list item" for c in cells), "a palette cell is not a list item")
        red = named(palette, "赤", "list item")
        if red is not None:
            del events[:]
            action(red, "右クリック")
            deadline = time.monotonic() + 10
            while not any(name == "右ボタンの色：赤" for name in events) and time.monotonic() < deadline:
                yield 0.05
            check("右ボタンの色：赤" in events,
                  f"no name change announced the right slot's new colour; names announced: {events}")
            check(named(main, "右ボタンの色：赤", "image") is not None, "the right slot is not named red after the press")

    button = named(main, "256色 パレット", "push button")
    if button is not None:
        action(button, "Press")
        deadline = time.monotonic() + 10
        frm256 = None
        while frm256 is None and time.monotonic() < deadline:
            frm256 = window(app, "256色 パレット", "frame")
            yield 0.1
        if check(frm256 is not None, "the palette window did not reach the bus as a frame"):
            grid = named(frm256, "256 色パレット", "list")
            if check(grid is not None, "the palette window has no list named 256 色パレット"):
                cells = children(grid)
                check(len(cells) == 256, f"the 256-colour palette has {len(cells)} cells")
                check(all(c.name and c.getRoleName() == "list item" for c in cells),
                      "a 256-colour cell has no name or is no list item")
            check(named(frm256, "常に手前に表示", "check box") is not None, "no 常に手前に表示 check box")
            check(unnamed(frm256) == [], f"palette window: objects without a name or a role: {unnamed(frm256)}")

    version = named(main, "バージョン情報(V)", "menu item")
    if check(version is not None, "no バージョン情報 menu entry"):
        action(version, "Press")
        deadline = time.monotonic() + 10
        about = None
        while about is None and time.monotonic() < deadline:
            about = window(app, TITLE, "dialog")
            yield 0.1
        if check(about is not None, "the About window did not reach the bus as a dialog"):
            for name, role in [("OK", "push button"), ("ｼｽﾃﾑ情報(S)...", "push button"),
                               ("Dotwren のアイコン", "image"), ("製作者の顔の絵", "image")]:
                node = named(about, name)
                if check(node is not None, f"About window: nothing named {name!r}"):
                    check(node.getRoleName() == role, f"{name!r} is a {node.getRoleName()!r}, not a {role!r}")
            labels = [n.name for n in walk(about) if n.getRoleName() == "label"]
            check(any(n.startswith("\u3000背景が透明のアイコンを作成するソフト") for n in labels),
                  f"the description is not readable; labels: {labels}")
            check(any(n.startswith("ﾊﾞｰｼﾞｮﾝ ") for n in labels), f"no version label; labels: {labels}")
            check(sum(n.getRoleName() == "link" for n in walk(about)) == 2, "the About window has not two links")
            check(unnamed(about) == [], f"About window: objects without a name or a role: {unnamed(about)}")


def main():
    events = []
    holder = []

    def name_changed(event):
        events.append(event.source.name)

    pyatspi.Registry.registerEventListener(name_changed, "object:property-change:accessible-name")
    run = steps(holder, events)

    def tick():
        try:
            wait = next(run)
        except StopIteration:
            pyatspi.Registry.stop()
            return False
        except Exception as error:  # a broken step must end the loop, not hang it
            fail(f"step raised {error!r}")
            pyatspi.Registry.stop()
            return False
        GLib.timeout_add(int(wait * 1000), tick)
        return False

    def watchdog():
        fail("the checks took more than 90 seconds")
        pyatspi.Registry.stop()
        return False

    GLib.timeout_add(0, tick)
    GLib.timeout_add_seconds(90, watchdog)
    pyatspi.Registry.start()
    if holder:
        holder[0].terminate()
        holder[0].wait(10)
    print("AT-SPI tree: all checks passed" if not failures else f"AT-SPI tree: {len(failures)} failed")
    return 1 if failures else 0


sys.exit(main())
