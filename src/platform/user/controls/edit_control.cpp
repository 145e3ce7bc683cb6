#include <QLineEdit>
#include <QValidator>

#include "platform/kernel/ansi_text.h"
#include "platform/user/window_classes.h"
#include "platform/user/window_object.h"
#include "platform/user/window_text.h"

namespace {

// EM_LIMITTEXT counts the bytes of the text in the user's code page (or in UTF-8, where the
// code page cannot carry it), and a character that does not fit whole stays out. What was
// typed or pasted ends at the cursor, and the text before it was within the limit, so cutting
// back from the cursor drops only what does not fit of the new input.
class ByteLimit : public QValidator {
public:
    ByteLimit(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) { }

    State validate(QString& input, int& position) const override
    {
        const QString tail = input.mid(position);
        const qsizetype kept = ansiCodePage().fittingHead(input.left(position), tail, maxBytes_);
        if (kept < 0)
            return Invalid;
        if (kept == position)
            return Acceptable;
        input = input.left(kept) + tail;
        position = static_cast<int>(kept);
        return Acceptable;
    }

private:
    int maxBytes_;
};

// Zero lifts the limit, as it sets the largest one on Windows.
void limitText(QLineEdit& edit, WPARAM maxBytes)
{
    delete edit.validator();
    edit.setValidator(maxBytes == 0 ? nullptr : new ByteLimit(static_cast<int>(maxBytes), &edit));
}

// The text of an edit box is what the user typed, so it is read from the widget.
LRESULT CALLBACK editProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* edit = widgetAs<QLineEdit>(handle);
    if (edit == nullptr)
        return DefWindowProcA(handle, message, wParam, lParam);
    switch (message) {
    case WM_SETTEXT:
        edit->setText(ansiToQString(reinterpret_cast<LPCSTR>(lParam)));
        return TRUE;
    case WM_GETTEXT:
        return qStringToAnsi(edit->text(), reinterpret_cast<LPSTR>(lParam),
                             static_cast<int>(wParam));
    case EM_LIMITTEXT:
        limitText(*edit, wParam);
        return 0;
    default:
        return DefWindowProcA(handle, message, wParam, lParam);
    }
}

QWidget* makeEdit(Window& window, QWidget* parent)
{
    auto* edit = new QLineEdit(ansiToQString(window.text.constData()), parent);
    edit->setFrame((window.style & WS_BORDER) != 0);
    edit->setFocusPolicy((window.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return edit;
}

} // namespace

const WindowClass& editClass()
{
    static const WindowClass edit{"EDIT", editProcedure, 0, nullptr, nullptr, makeEdit};
    return edit;
}
