#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>

#include "support/ui_fixture.h"

namespace ui_test {
namespace {

constexpr UINT WM_TEST = WM_USER + 20;
constexpr UINT HIGH_COMMAND = 51948;

const MenuItemTemplate popupItems[] = {
    {"Chat", HIGH_COMMAND, 0, nullptr},
    {"Ring", 51683, MF_GRAYED, nullptr},
    {"Info", 51685, 0, nullptr},
};
const MenuTemplate popup = {popupItems, 3};
const MenuItemTemplate barItems[] = {{"Floating", 0, MF_POPUP, &popup}};
const MenuResource menus[] = {{1, {barItems, 1}}};
const ModuleResources menuResources = {menus, 1, nullptr, 0, nullptr, 0, nullptr, 0};

class ModalWaitsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        owner = makeRecordingWindow();
        menu = GetSubMenu(LoadMenuA(&menuResources, "#1"), 0);
        ASSERT_NE(menu, nullptr);
        received().clear();
        // Notes, for every message, whether a menu or a box was open when it arrived.
        onReceived() = [this](const Received&) {
            whileOpen.push_back(QApplication::activePopupWidget() != nullptr ||
                                QApplication::activeModalWidget() != nullptr);
        };
    }

    void TearDown() override { onReceived() = nullptr; }

    // Runs action on the open popup menu once it is up.
    static void withOpenMenu(int delay, std::function<void(QMenu&)> action)
    {
        QTimer::singleShot(delay, [action] {
            auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(shown, nullptr);
            action(*shown);
        });
    }

    static void closeMenuAfter(int delay)
    {
        withOpenMenu(delay, [](QMenu& shown) { shown.close(); });
    }

    // Runs close once enough has come, or after a limit that only a failure reaches: a loaded
    // machine may tick more slowly than a timer asks.
    static void closeWhen(std::function<bool()> enough, std::function<void()> close)
    {
        constexpr auto LIMIT = std::chrono::seconds(10);
        auto* look = new QTimer;
        const auto start = std::chrono::steady_clock::now();
        QObject::connect(look, &QTimer::timeout, [=] {
            if (!enough() && std::chrono::steady_clock::now() - start < LIMIT)
                return;
            look->stop();
            look->deleteLater();
            close();
        });
        look->start(10);
    }

    static bool ticked(std::size_t times) { return receivedOf(WM_TIMER).size() >= times; }

    BOOL openMenu(UINT flags = TPM_LEFTALIGN, QPoint at = QPoint(200, 200))
    {
        return TrackPopupMenu(menu, flags, at.x(), at.y(), 0, owner, nullptr);
    }

    std::vector<bool> whileOpen;
    HWND owner = nullptr;
    HMENU menu = nullptr;
};

TEST_F(ModalWaitsTest, PostedMessageIsDispatchedWhileTheMenuIsOpen)
{
    PostMessageA(owner, WM_TEST, 1, 0);
    QTimer::singleShot(30, [this] { PostMessageA(owner, WM_TEST, 2, 0); });
    closeMenuAfter(150);
    EXPECT_TRUE(openMenu());

    ASSERT_EQ(receivedOf(WM_TEST).size(), 2u);
    EXPECT_EQ(whileOpen, (std::vector<bool>{true, true}));
}

TEST_F(ModalWaitsTest, TimerTicksGoOnWhileTheMenuIsOpen)
{
    SetTimer(owner, 21, 20, nullptr);
    closeWhen([] { return ticked(3); },
              [] { withOpenMenu(0, [](QMenu& shown) { shown.close(); }); });
    openMenu();
    KillTimer(owner, 21);

    EXPECT_GE(receivedOf(WM_TIMER).size(), 3u);
    EXPECT_TRUE(std::all_of(whileOpen.begin(), whileOpen.end(), [](bool open) { return open; }));
}

TEST_F(ModalWaitsTest, ChosenItemArrivesAsWmCommandWithItsIdentifierIntact)
{
    withOpenMenu(50, [](QMenu& shown) {
        QTest::mouseClick(&shown, Qt::LeftButton, {},
                          shown.actionGeometry(shown.actions()[0]).center());
    });
    openMenu();
    EXPECT_TRUE(receivedOf(WM_COMMAND).empty()) << "the command is posted, not sent";
    runQueued();

    ASSERT_EQ(receivedOf(WM_COMMAND).size(), 1u);
    Received command = receivedOf(WM_COMMAND)[0];
    EXPECT_EQ(command.window, owner);
    EXPECT_EQ(commandId(command.wParam), HIGH_COMMAND);
    EXPECT_EQ(notificationCode(command.wParam), 0);
    EXPECT_EQ(command.lParam, 0);
}

TEST_F(ModalWaitsTest, GrayedItemCannotBeChosen)
{
    withOpenMenu(50, [](QMenu& shown) {
        EXPECT_FALSE(shown.actions()[1]->isEnabled());
        QTest::mouseClick(&shown, Qt::LeftButton, {},
                          shown.actionGeometry(shown.actions()[1]).center());
    });
    closeMenuAfter(120);
    openMenu();
    runQueued();

    EXPECT_TRUE(receivedOf(WM_COMMAND).empty());
}

TEST_F(ModalWaitsTest, MenuStandsAtThePointByItsLeftOrRightCorner)
{
    QPoint at = QApplication::primaryScreen()->availableGeometry().center();
    struct Case {
        UINT flags;
        bool rightAligned;
    };
    for (Case one : {Case{TPM_LEFTALIGN, false}, Case{TPM_RIGHTALIGN, true}}) {
        QRect placed;
        withOpenMenu(50, [&](QMenu& shown) {
            placed = shown.geometry();
            shown.close();
        });
        openMenu(one.flags, at);
        EXPECT_EQ(placed.top(), at.y());
        if (one.rightAligned)
            EXPECT_EQ(placed.left() + placed.width(), at.x());
        else
            EXPECT_EQ(placed.left(), at.x());
    }
}

TEST_F(ModalWaitsTest, OnlyOnePopupMenuOpensAtATime)
{
    BOOL second = TRUE;
    QTimer::singleShot(50, [&] { second = openMenu(); });
    closeMenuAfter(100);
    EXPECT_TRUE(openMenu());

    EXPECT_FALSE(second);
}

QMessageBox* openBox()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

TEST_F(ModalWaitsTest, MessageBoxKeepsDispatchingWhileItWaits)
{
    SetTimer(owner, 21, 20, nullptr);
    QTimer::singleShot(30, [this] { PostMessageA(owner, WM_TEST, 1, 0); });
    closeWhen([] { return ticked(3) && !receivedOf(WM_TEST).empty(); },
              [] {
                  ASSERT_NE(openBox(), nullptr);
                  openBox()->button(QMessageBox::Ok)->click();
              });

    EXPECT_EQ(MessageBoxA(nullptr, "Socket binding failed!", "Initialization Error",
                          MB_OK | MB_ICONERROR),
              IDOK);
    KillTimer(owner, 21);

    EXPECT_EQ(receivedOf(WM_TEST).size(), 1u);
    EXPECT_GE(receivedOf(WM_TIMER).size(), 3u);
    EXPECT_TRUE(std::all_of(whileOpen.begin(), whileOpen.end(), [](bool open) { return open; }));
}

TEST_F(ModalWaitsTest, MessageBoxShowsItsTextPlainWithAnErrorIcon)
{
    QString text;
    QString title;
    Qt::TextFormat format = Qt::RichText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    QTimer::singleShot(50, [&] {
        QMessageBox* box = openBox();
        ASSERT_NE(box, nullptr);
        text = box->text();
        title = box->windowTitle();
        format = box->textFormat();
        icon = box->icon();
        buttons = static_cast<int>(box->buttons().size());
        QTest::keyClick(box, Qt::Key_Escape);
    });

    EXPECT_EQ(MessageBoxA(nullptr, "<b>not bold</b>", "Initialization Error", MB_OK | MB_ICONERROR),
              IDOK);
    EXPECT_EQ(text, "<b>not bold</b>");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(title, "Initialization Error");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, 1);
}

} // namespace
} // namespace ui_test
