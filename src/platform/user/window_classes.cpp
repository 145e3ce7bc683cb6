/*
 * Keeps the registered window classes in a list and finds classes by name, the registered ones
 * before the built-in ones. RegisterClassExA searches both before adding, so a name stands for one
 * class and a built-in one cannot be replaced. The list only grows, and a class's place in it
 * gives its atom.
 */
#include "platform/user/window_classes.h"

#include <memory>
#include <vector>

namespace {

// Registered classes live as long as the process; windows keep pointers to them.
std::vector<std::unique_ptr<WindowClass>>& registeredClasses()
{
    // Each class is allocated on its own, so pointers to it stay valid when the vector grows.
    static auto* classes = new std::vector<std::unique_ptr<WindowClass>>;
    return *classes;
}

bool sameName(const QByteArray& className, LPCSTR name)
{
    return className.compare(QByteArray(name), Qt::CaseInsensitive) == 0;
}

const WindowClass* findBuiltInClass(LPCSTR name)
{
    for (const WindowClass* builtIn :
         {&dialogClass(), &listBoxClass(), &editClass(), &buttonClass(), &staticClass(),
          &listViewClass(), &toolTipClass()}) {
        if (sameName(builtIn->name, name))
            return builtIn;
    }
    return nullptr;
}

// Atoms of registered classes lie where Windows puts them, above the integer atoms.
constexpr ATOM FIRST_CLASS_ATOM = 0xC000;

} // namespace

const WindowClass* findWindowClass(LPCSTR name)
{
    // An atom passed as a name is a small integer, not an address, and must not be read as a
    // string.
    if (name == nullptr || IS_INTRESOURCE(name))
        return nullptr;
    for (const auto& registered : registeredClasses()) {
        if (sameName(registered->name, name))
            return registered.get();
    }
    return findBuiltInClass(name);
}

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass)
{
    if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXA) ||
        windowClass->lpfnWndProc == nullptr || windowClass->lpszClassName == nullptr ||
        IS_INTRESOURCE(windowClass->lpszClassName) || windowClass->cbWndExtra < 0)
        return 0;
    if (findWindowClass(windowClass->lpszClassName) != nullptr)
        return 0;
    auto registered = std::make_unique<WindowClass>();
    // QByteArray copies the characters, so the caller's buffer need not outlive the call.
    registered->name = windowClass->lpszClassName;
    registered->procedure = windowClass->lpfnWndProc;
    registered->windowExtraBytes = windowClass->cbWndExtra;
    registered->icon = windowClass->hIcon;
    registered->smallIcon = windowClass->hIconSm;
    auto& classes = registeredClasses();
    classes.push_back(std::move(registered));
    // The size already counts the new class: the first gets 0xC000, the third 0xC002.
    return static_cast<ATOM>(FIRST_CLASS_ATOM + classes.size() - 1);
}
