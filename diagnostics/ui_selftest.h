// The UI self-test: the main window's own handlers driven offline on the demo state.
#pragma once

class Form1;

namespace rv {

// 0 when every check passed, else 1; each failed check is printed.
int ui_selftest(Form1& form);

}  // namespace rv
