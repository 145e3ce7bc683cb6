#include <QLabel>

#include "platform/kernel/ansi_text.h"
#include "platform/user/window_classes.h"
#include "platform/user/window_object.h"

namespace {

// The low bits of a static control's style give its alignment.
constexpr DWORD STATIC_KIND = 0x001F;

Qt::Alignment alignmentFor(DWORD style)
{
    switch (style & STATIC_KIND) {
    case SS_CENTER:
        return Qt::AlignHCenter | Qt::AlignTop;
    case SS_RIGHT:
        return Qt::AlignRight | Qt::AlignTop;
    default:
        return Qt::AlignLeft | Qt::AlignTop;
    }
}

void showText(QLabel& label, LPCSTR text)
{
    const QString shown = ansiToQString(text);
    // The same text again, as the splash panel's status gets it with every datagram, needs no
    // painting: painting at once costs a round trip to the display each time.
    if (shown == label.text())
        return;
    label.setText(shown);
    // A panel that changes its text while the program starts has no message loop yet to
    // paint it later.
    if (label.isVisible())
        label.repaint();
}

LRESULT CALLBACK staticProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* label = widgetAs<QLabel>(handle);
    if (label != nullptr && message == WM_SETTEXT)
        showText(*label, reinterpret_cast<LPCSTR>(lParam));
    return DefWindowProcA(handle, message, wParam, lParam);
}

// Texts from the network show as they are: never as markup.
QWidget* makeStatic(Window& window, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(alignmentFor(window.style));
    label->setText(ansiToQString(window.text.constData()));
    return label;
}

} // namespace

const WindowClass& staticClass()
{
    static const WindowClass staticText{"STATIC", staticProcedure, 0, nullptr, nullptr, makeStatic};
    return staticText;
}
