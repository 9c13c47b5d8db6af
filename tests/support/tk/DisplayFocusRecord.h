#pragma once
// Watches the toolkit's display-wide focus record (see tk/DisplayFocus.h) as
// windows are destroyed: a window it still names once destroyed is freed
// memory that the next `focus -force` or key press reads through. Whether
// that crashes depends on what reuses the memory; the watch tells at once.
//
//   tk::test::FocusRecordWatch watch;     // after tk::Interp::create
//   ... popups open and go ...
//   EXPECT_EQ(watch.gone_while_named(), std::vector<std::string>{});
#include <string>
#include <vector>

namespace tk::test {

class FocusRecordWatch {
public:
    FocusRecordWatch();
    ~FocusRecordWatch();
    FocusRecordWatch(const FocusRecordWatch&) = delete;
    FocusRecordWatch& operator=(const FocusRecordWatch&) = delete;

    // The paths of the windows destroyed while the record named them, as it
    // stood after every handler installed before the watch had seen the
    // destruction (the program's own guard among them).
    const std::vector<std::string>& gone_while_named() const { return _gone; }

private:
    std::vector<std::string> _gone;
};

}  // namespace tk::test
