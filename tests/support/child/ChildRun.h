#pragma once
// The current test run again, alone, in a child process: for a case that ends
// the process's one Tk application, or that checks what a whole run does.
//
//   // the parent
//   ChildRun child({"MARVANE_BOXES_ROW=save-first"});   // this test again, told its row
//   EXPECT_EQ(child.wait_end(until), "exit 0") << child.output();
//   EXPECT_TRUE(child.played("save-first")) << child.output();
//   // the child, once the row has been played to its end
//   say_played("save-first");
//
// The child inherits the environment but for GoogleTest's own variables
// (GTEST_*): they choose which tests a run plays (shards, filters, repeats)
// and where it writes its report, so a child given them may play nothing at
// all and still exit 0, or write over the parent's report. Even so, exit 0
// alone proves nothing: a child counts as having played its row only once it
// has said so.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class ChildRun {
public:
    // Starts this executable for the current test alone; `extra_env` lines
    // ("NAME=value") stand over inherited ones of the same name. Its standard
    // output and error go to a file in the test's own folder.
    explicit ChildRun(const std::vector<std::string>& extra_env);
    // A child still running is killed: it never outlives the test.
    ~ChildRun();
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    // "exit 0", "exit 1", "signal 11", "timed out" (still running at
    // `until`), "not started".
    std::string wait_end(std::chrono::steady_clock::time_point until);
    // Everything it wrote so far.
    std::string output() const;
    // It said it played `row` to its end.
    bool played(const std::string& row) const;

private:
    std::string _out_path;
    pid_t _pid = -1;
};

// In the child: the row was played to its end (whether its checks passed is
// the exit status's to say).
void say_played(const std::string& row);
