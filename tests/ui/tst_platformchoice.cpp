/*
 * Checks how the display platform is picked and how that pick reaches Qt, without opening any
 * window. One table feeds session variables and command-line words to choosePlatform(), and a
 * second compares the words platformArguments() gives for a choice. The last test then builds a
 * whole argument array through ApplicationArguments, so the words expected for X11 appear in two
 * places and must change together.
 */
#include "ui/platformchoice.h"

#include <QTest>

using namespace dotwren;

// Lets the enum travel through QVariant, which the test tables need for their PlatformChoice
// columns. The macro specialises a Qt template, so it has to stand outside any namespace and
// before the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(PlatformChoice)

class TestPlatformChoice : public QObject
{
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void arguments_data();
    void arguments();
    void applicationArguments();
};

// The rows fix an order of precedence: a platform the user named gives AsGiven, then an X display
// gives X11, then a Wayland display gives Wayland, and with none of these the result is NoDisplay.
// With display ":1" and wayland "wayland-0" both set, X11 is expected; add "-platform wayland" and
// it becomes AsGiven.
void TestPlatformChoice::choice_data()
{
    QTest::addColumn<QByteArray>("qpa");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<PlatformChoice>("choice");
    const QList<QByteArray> none;
    QTest::newRow("X11 session") << QByteArray() << QByteArray(":0") << QByteArray() << none << PlatformChoice::X11;
    QTest::newRow("Wayland with Xwayland")
        << QByteArray() << QByteArray(":1") << QByteArray("wayland-0") << none << PlatformChoice::X11;
    QTest::newRow("Wayland alone") << QByteArray() << QByteArray() << QByteArray("wayland-0") << none
                                   << PlatformChoice::Wayland;
    QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray() << none << PlatformChoice::NoDisplay;
    QTest::newRow("the user's variable wins over Xwayland")
        << QByteArray("wayland") << QByteArray(":1") << QByteArray("wayland-0") << none << PlatformChoice::AsGiven;
    QTest::newRow("the user's variable without any display")
        << QByteArray("offscreen") << QByteArray() << QByteArray() << none << PlatformChoice::AsGiven;
    QTest::newRow("-platform wins over Xwayland")
        << QByteArray() << QByteArray(":1") << QByteArray("wayland-0") << QList<QByteArray>{"-platform", "wayland"}
        << PlatformChoice::AsGiven;
    // Both the double dash and a later position must be recognised, so the search can't stop at
    // the first word or match one spelling.
    QTest::newRow("--platform, after another argument")
        << QByteArray() << QByteArray(":1") << QByteArray()
        << QList<QByteArray>{"-style", "fusion", "--platform", "vnc"} << PlatformChoice::AsGiven;
    // Qt reads the option's value from the next word; alone at the end it names nothing.
    QTest::newRow("-platform without a value") << QByteArray() << QByteArray(":1") << QByteArray("wayland-0")
                                               << QList<QByteArray>{"-platform"} << PlatformChoice::X11;
    // The word "xcb" counts only straight after the option. Here it is an ordinary argument, and
    // the Wayland display decides.
    QTest::newRow("a file named like the option's value") << QByteArray() << QByteArray() << QByteArray("wayland-0")
                                                          << QList<QByteArray>{"xcb"} << PlatformChoice::Wayland;
    // The option stands in for the variable: ":5" on the command line is as good as a display in
    // the environment, and in the next row it even outranks Wayland.
    QTest::newRow("-display without DISPLAY")
        << QByteArray() << QByteArray() << QByteArray() << QList<QByteArray>{"-display", ":5"} << PlatformChoice::X11;
    QTest::newRow("--display beside Wayland alone") << QByteArray() << QByteArray() << QByteArray("wayland-0")
                                                    << QList<QByteArray>{"--display", ":5"} << PlatformChoice::X11;
    QTest::newRow("-display without a value")
        << QByteArray() << QByteArray() << QByteArray() << QList<QByteArray>{"-display"} << PlatformChoice::NoDisplay;
    QTest::newRow("an empty variable is no choice")
        << QByteArray("") << QByteArray() << QByteArray() << none << PlatformChoice::NoDisplay;
}

void TestPlatformChoice::choice()
{
    QFETCH(QByteArray, qpa);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(QList<QByteArray>, args);
    QFETCH(PlatformChoice, choice);
    QCOMPARE(choosePlatform(DesktopSession{qpa, display, wayland}, args), choice);
}

void TestPlatformChoice::arguments_data()
{
    QTest::addColumn<PlatformChoice>("choice");
    QTest::addColumn<QList<QByteArray>>("args");
    // Qt takes a list separated by semicolons and tries the names in order, so the order of the
    // two matters.
    QTest::newRow("X11, then Wayland should the X server refuse")
        << PlatformChoice::X11 << QList<QByteArray>{"-platform", "xcb;wayland"};
    QTest::newRow("Wayland") << PlatformChoice::Wayland << QList<QByteArray>{"-platform", "wayland"};
    QTest::newRow("as given adds nothing") << PlatformChoice::AsGiven << QList<QByteArray>();
}

void TestPlatformChoice::arguments()
{
    QFETCH(PlatformChoice, choice);
    QFETCH(QList<QByteArray>, args);
    QCOMPARE(platformArguments(choice), args);
}

void TestPlatformChoice::applicationArguments()
{
    // Writable arrays, because argv is made of plain char pointers and string literals can't be
    // bound to those.
    char program[] = "dotwren", style[] = "-style", fusion[] = "fusion";
    char *argv[] = {program, style, fusion, nullptr};
    // The program's own name is left out, so the list holds just the words choosePlatform() has to
    // search.
    QCOMPARE(commandLine(3, argv), (QList<QByteArray>{"-style", "fusion"}));
    ApplicationArguments withPlatform(3, argv, PlatformChoice::X11);
    // Three words given plus the two for the platform make five. The added pair goes after the
    // user's words, as the comparison below shows.
    QCOMPARE(withPlatform.count(), 5);
    QList<QByteArray> words;
    for (int i = 0; i < withPlatform.count(); ++i)
        words.append(withPlatform.values()[i]);
    QCOMPARE(words, (QList<QByteArray>{"dotwren", "-style", "fusion", "-platform", "xcb;wayland"}));
    // As with the argv of main(), the entry after the last word must be null: index 5 for a count
    // of 5.
    QCOMPARE(withPlatform.values()[5], nullptr);
    ApplicationArguments asGiven(3, argv, PlatformChoice::AsGiven);
    QCOMPARE(asGiven.count(), 3);
    QCOMPARE(asGiven.values()[0], program);
}

// Runs with a QCoreApplication, so the test itself needs no display and no platform plugin.
QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "tst_platformchoice.moc"
