// Accessible names for the controls of the program's dialogs. Windows reads a control's name
// from its text, which the lists and the edit box do not have and the chat window's one-letter
// buttons do not make plain. A control answers a screen reader's WM_GETOBJECT with its own
// accessible object: the one Windows makes for that control, with the name from the table in
// its place, as Microsoft documents for a server that changes a standard control's properties.
#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include <new>

#include "res/resource_tables.h"

namespace {

constexpr UINT_PTR NAME_SUBCLASS_ID = 1;
constexpr int NAME_SIZE = 64;

// Everything but the element's own name is the standard object's.
class NamedAccessible final : public IAccessible {
public:
    NamedAccessible(IAccessible* standard, const char* name) : standard_(standard)
    {
        MultiByteToWideChar(CP_ACP, 0, name, -1, name_, NAME_SIZE);
        name_[NAME_SIZE - 1] = L'\0';
    }

    HRESULT WINAPI QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) ||
            iid == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        // The window and the list of children that the standard object also offers; nothing
        // else, so that COM carries this object, not the standard one, to the reader.
        if (iid == __uuidof(IOleWindow) || iid == __uuidof(IEnumVARIANT))
            return standard_->QueryInterface(iid, object);
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG WINAPI AddRef() override { return InterlockedIncrement(&references_); }
    ULONG WINAPI Release() override
    {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT WINAPI GetTypeInfoCount(UINT* count) override
    {
        return standard_->GetTypeInfoCount(count);
    }
    HRESULT WINAPI GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT WINAPI GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                 DISPID* ids) override
    {
        return standard_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT WINAPI Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                          VARIANT* result, EXCEPINFO* exception, UINT* argument) override
    {
        return standard_->Invoke(id, iid, locale, flags, parameters, result, exception, argument);
    }

    HRESULT WINAPI get_accName(VARIANT child, BSTR* name) override
    {
        if (name == nullptr)
            return E_POINTER;
        if (child.vt != VT_I4 || child.lVal != CHILDID_SELF)
            return standard_->get_accName(child, name);
        *name = SysAllocString(name_);
        return *name != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT WINAPI get_accParent(IDispatch** parent) override
    {
        return standard_->get_accParent(parent);
    }
    HRESULT WINAPI get_accChildCount(LONG* count) override
    {
        return standard_->get_accChildCount(count);
    }
    HRESULT WINAPI get_accChild(VARIANT child, IDispatch** object) override
    {
        return standard_->get_accChild(child, object);
    }
    HRESULT WINAPI get_accValue(VARIANT child, BSTR* value) override
    {
        return standard_->get_accValue(child, value);
    }
    HRESULT WINAPI get_accDescription(VARIANT child, BSTR* text) override
    {
        return standard_->get_accDescription(child, text);
    }
    HRESULT WINAPI get_accRole(VARIANT child, VARIANT* role) override
    {
        return standard_->get_accRole(child, role);
    }
    HRESULT WINAPI get_accState(VARIANT child, VARIANT* state) override
    {
        return standard_->get_accState(child, state);
    }
    HRESULT WINAPI get_accHelp(VARIANT child, BSTR* text) override
    {
        return standard_->get_accHelp(child, text);
    }
    HRESULT WINAPI get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override
    {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT WINAPI get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT WINAPI get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
    HRESULT WINAPI get_accSelection(VARIANT* children) override
    {
        return standard_->get_accSelection(children);
    }
    HRESULT WINAPI get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT WINAPI accSelect(LONG flags, VARIANT child) override
    {
        return standard_->accSelect(flags, child);
    }
    HRESULT WINAPI accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                               VARIANT child) override
    {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT WINAPI accNavigate(LONG direction, VARIANT start, VARIANT* end) override
    {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT WINAPI accHitTest(LONG x, LONG y, VARIANT* child) override
    {
        return standard_->accHitTest(x, y, child);
    }
    HRESULT WINAPI accDoDefaultAction(VARIANT child) override
    {
        return standard_->accDoDefaultAction(child);
    }
    HRESULT WINAPI put_accName(VARIANT child, BSTR name) override
    {
        return standard_->put_accName(child, name);
    }
    HRESULT WINAPI put_accValue(VARIANT child, BSTR value) override
    {
        return standard_->put_accValue(child, value);
    }

private:
    ~NamedAccessible() { standard_->Release(); }

    IAccessible* standard_;
    LONG references_ = 1;
    wchar_t name_[NAME_SIZE];
};

// Only a reader that asks for the control itself gets the named object; every other request
// (the caret, the scroll bars, UI Automation's own) is the control's.
LRESULT answerObjectRequest(HWND control, WPARAM wParam, LPARAM lParam, const char* name)
{
    // The object travels to the reader's process through COM, on this thread's apartment;
    // starting it again once it runs only counts up.
    static const HRESULT comStarted = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IAccessible* standard = nullptr;
    if (FAILED(comStarted) ||
        FAILED(CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&standard))))
        return DefSubclassProc(control, WM_GETOBJECT, wParam, lParam);
    auto* named = new (std::nothrow) NamedAccessible(standard, name);
    if (named == nullptr) {
        standard->Release();
        return DefSubclassProc(control, WM_GETOBJECT, wParam, lParam);
    }
    const LRESULT result = LresultFromObject(__uuidof(IAccessible), wParam, named);
    named->Release();
    return result;
}

LRESULT CALLBACK namedControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT_PTR, DWORD_PTR name)
{
    if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT)
        return answerObjectRequest(control, wParam, lParam, reinterpret_cast<const char*>(name));
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(control, namedControlProc, NAME_SUBCLASS_ID);
    return DefSubclassProc(control, message, wParam, lParam);
}

void nameTemplateControls(HWND dialog, WORD templateNumber)
{
    for (const AccessibleNameResource& entry : accessibleNames) {
        HWND control = entry.dialog == templateNumber ? GetDlgItem(dialog, entry.control) : nullptr;
        if (control != nullptr)
            SetWindowSubclass(control, namedControlProc, NAME_SUBCLASS_ID,
                              reinterpret_cast<DWORD_PTR>(entry.name));
    }
}

} // namespace

HWND createNamedDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner,
                             DLGPROC dialogProc, LPARAM initParam)
{
    HWND dialog = CreateDialogParamA(instance, templateName, owner, dialogProc, initParam);
    if (dialog != nullptr && IS_INTRESOURCE(templateName))
        nameTemplateControls(dialog, LOWORD(reinterpret_cast<ULONG_PTR>(templateName)));
    return dialog;
}
