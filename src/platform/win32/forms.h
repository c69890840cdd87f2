// The small window framework the program is built on: an application object
// with its hidden window and message loop, a form, and the common controls it
// holds. Every event handler runs through Guarded, so an error raised in one is
// shown in the application's error box and the program goes on.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/handles.h"

namespace orvanth::win32 {

class TForm;

// Sent by a field to the window that holds it, with Enter (13) or Escape (27) in wParam.
inline constexpr UINT CM_DIALOGKEY = WM_APP + 0x100;

class TApplication {
 public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // The hidden top-level window: owner of the error boxes and of shell requests,
  // and receiver of the settings-change broadcasts.
  HWND Handle() const { return window_.get(); }
  // The executable's file name without its extension.
  const std::wstring& Title() const { return title_; }
  // The error box: the message with a full stop by the rule, a stop icon and OK.
  void ShowException(const std::exception& error);
  // Called when the system broadcasts a change of its settings or a new taskbar.
  std::function<void()> OnSettingsChange;
  // Shows `main_form` and dispatches messages until it is destroyed.
  int Run(TForm& main_form);
  // The first form created is the main form: a close request to the application closes it.
  void SetMainForm(HWND form) {
    if (!main_form_) main_form_ = form;
  }

 private:
  static LRESULT CALLBACK WndProc(HWND, UINT, WPARAM, LPARAM);
  UniqueWindow window_;
  std::wstring title_;
  UINT taskbar_created_ = 0;
  HWND main_form_ = nullptr;
  friend class TForm;
};

TApplication& Application();

// A child control of a form, placed by its 96-DPI design rectangle.
class TControl {
 public:
  // Destroys the control's window, which it owns.
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  HWND Handle() const { return handle_; }
  RECT DesignBounds() const { return bounds_; }
  void SetDesignBounds(int left, int top, int width, int height);
  // Places the control and sets its font for the form's DPI.
  virtual void ApplyLayout();
  // True for controls that size themselves to their caption.
  virtual bool AutoSized() const { return false; }
  // WM_COMMAND notifications that the form passes back to the control.
  virtual void HandleCommand(WORD) {}
  virtual LRESULT HandleNotify(NMHDR*) { return 0; }

  static TControl* FromHandle(HWND handle);

 protected:
  TControl(TForm& owner, int left, int top, int width, int height);
  // Creates the child window; `style` gets WS_CHILD | WS_VISIBLE added.
  void CreateHandle(const wchar_t* window_class, const std::wstring& text, DWORD style, DWORD ex_style = 0);

  TForm& owner_;
  HWND handle_ = nullptr;  // destroyed with the form

 private:
  RECT bounds_{};
};

class TForm {
 public:
  // A hidden top-level window at the design position and outer size (96-DPI pixels).
  TForm(const std::wstring& window_class, const std::wstring& caption, int left, int top, int width, int height);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  HWND Handle() const { return window_.get(); }
  HFONT Font() const { return font_.get(); }
  // A 96-DPI length in pixels of the window's current DPI.
  int Scale(int pixels96) const;
  void Register(TControl& control) { controls_.push_back(&control); }
  void Unregister(TControl& control) { std::erase(controls_, &control); }
  bool IsMainForm() const;

  // Runs the creation handler; an error in it is shown, and the rest of it skipped.
  void Create();
  void Show();
  // The close command: runs the close handler; an error in it is shown and the
  // window stays; otherwise the window goes and the message loop ends.
  void Close();

 protected:
  virtual void DoCreate() {}
  virtual void DoClose() {}
  // The Windows session ends: no box may hold it up.
  virtual void DoSessionEnd() {}
  // Enter or Escape from a field: the form's default and cancel buttons; this
  // form has neither, so nothing happens by default.
  virtual void DialogKey(int) {}

 private:
  static LRESULT CALLBACK WndProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT HandleMessage(HWND, UINT, WPARAM, LPARAM);
  void ApplyDpi(UINT dpi);
  void MakeRoomForCaptions();

  UniqueWindow window_;
  UniqueFont font_;
  UINT dpi_ = 96;
  std::vector<TControl*> controls_;
};

// A push button, widened about its centre when its caption would not fit.
class TButton : public TControl {
 public:
  TButton(TForm& owner, int left, int top, int width, int height, const std::wstring& caption);
  std::function<void()> OnClick;
  void HandleCommand(WORD code) override;
  void ApplyLayout() override;
};

// A caption that sizes itself to its text in the form's font.
class TLabel : public TControl {
 public:
  TLabel(TForm& owner, int left, int top, int width, int height, const std::wstring& caption);
  void ApplyLayout() override;
  bool AutoSized() const override { return true; }
};

// A one-line edit control.
class TCustomEdit : public TControl {
 public:
  TCustomEdit(TForm& owner, int left, int top, int width, int height, const std::wstring& text);
  ~TCustomEdit() override;

  std::string Text() const;
  // Does nothing when the text is already there; a real change raises one Change().
  void SetText(const std::string& text);
  bool ReadOnly() const;
  void SetModified(bool modified);

 protected:
  // The text changed, typed or set.
  virtual void Change() {}
  // The edit control's messages pass here first; return true when handled.
  virtual bool EditMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  LRESULT DefaultEditProc(UINT msg, WPARAM wp, LPARAM lp);
  void HandleCommand(WORD code) override;

 private:
  static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
};

// The file-open dialog: returns the chosen path, or an empty text on Cancel.
struct TOpenDialog {
  std::wstring title;
  std::wstring filter;  // "All files (*.*)|*.*"
  std::wstring initial_dir;
  std::wstring file_name;
  std::wstring Execute(HWND owner) const;
};

}  // namespace orvanth::win32
