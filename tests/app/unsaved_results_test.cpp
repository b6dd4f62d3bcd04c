// When replacing the shown results needs the user's word, and what the status
// bar says of where they came from.

#include "app/unsaved_results.h"

#include <gtest/gtest.h>

#include <functional>

namespace zepa {
namespace {

// 2026-12-15 10:42:07 UTC; the tests run in UTC.
constexpr std::int64_t kUploadTime = 1797331327;

// The two answers are checked apart because they do not follow from each other: an upload of no
// results has an origin text like the full ones, yet asks nothing, since there is nothing to lose.
TEST(UnsavedResults, OnlyAnUploadNeitherSavedNorArchivedNeedsAQuestion)
{
    const struct {
        const char* name;
        std::function<void(UnsavedResults&)> steps;
        bool ask;
        const char* origin;
    } cases[] = {
        {"nothing shown yet", [](UnsavedResults&) {}, false, ""},
        {"a file opened", [](UnsavedResults& r) { r.markOpened(); }, false, ""},
        {"a file saved again",
         [](UnsavedResults& r) {
             // Saving after an open must leave the origin empty; the words "saved" and "not saved"
             // belong to uploads.
             r.markOpened();
             r.markSaved();
         },
         false, ""},
        {"an upload", [](UnsavedResults& r) { r.markUploaded(100, "/dev/ttyUSB0", kUploadTime); }, true,
         "Uploaded from /dev/ttyUSB0 at 10:42, not saved"},
        {"an upload of no results", [](UnsavedResults& r) { r.markUploaded(0, "/dev/ttyUSB0", kUploadTime); }, false,
         "Uploaded from /dev/ttyUSB0 at 10:42, not saved"},
        {"an upload saved",
         [](UnsavedResults& r) {
             r.markUploaded(100, "/dev/ttyUSB0", kUploadTime);
             r.markSaved();
         },
         false, "Uploaded from /dev/ttyUSB0 at 10:42, saved"},
        {"an upload archived",
         [](UnsavedResults& r) {
             r.markUploaded(7, "COM3", kUploadTime);
             r.markArchived();
         },
         false, "Uploaded from COM3 at 10:42, archived"},
        {"archived, then saved",
         [](UnsavedResults& r) {
             // Archived first, then saved: the text names the later Save, so it reads "saved" and
             // not "archived".
             r.markUploaded(7, "COM3", kUploadTime);
             r.markArchived();
             r.markSaved();
         },
         false, "Uploaded from COM3 at 10:42, saved"},
        {"a saved upload replaced by a new one",
         [](UnsavedResults& r) {
             r.markUploaded(7, "COM3", kUploadTime);
             r.markSaved();
             // The state of the first upload must not carry over: the new one asks again, and 60
             // seconds after 10:42:07 give 10:43 beside the new port's name.
             r.markUploaded(9, "COM4", kUploadTime + 60);
         },
         true, "Uploaded from COM4 at 10:43, not saved"},
        {"an upload replaced by a file",
         [](UnsavedResults& r) {
             r.markUploaded(7, "COM3", kUploadTime);
             r.markOpened();
             // A late archive report reaches results that came from a file; it must not bring back
             // the text of the upload they replaced.
             r.markArchived();
         },
         false, ""},
        {"an upload opened from the archive",
         [](UnsavedResults& r) {
             r.markUploaded(7, "COM3", kUploadTime);
             // A text handed to markOpened is shown as it is, with no time or state added.
             r.markOpened("Archived upload 12");
         },
         false, "Archived upload 12"},
        {"an upload waiting in the local queue",
         [](UnsavedResults& r) {
             r.markUploaded(3, "/dev/pts/2", kUploadTime);
             // Waiting in the queue does not count as archived, so the question is still asked.
             r.markQueued();
         },
         true, "Uploaded from /dev/pts/2 at 10:42, waiting for the archive"},
        {"a queued upload stored later",
         [](UnsavedResults& r) {
             r.markUploaded(3, "/dev/pts/2", kUploadTime);
             r.markQueued();
             r.markArchived();
         },
         false, "Uploaded from /dev/pts/2 at 10:42, archived"},
        {"a queue that lags behind a Save",
         [](UnsavedResults& r) {
             r.markUploaded(3, "/dev/pts/2", kUploadTime);
             r.markSaved();
             // The queue's report comes after the Save and must not take the state back to
             // waiting, which would ask about results already in a file.
             r.markQueued();
         },
         false, "Uploaded from /dev/pts/2 at 10:42, saved"},
        {"a file after an archived upload",
         [](UnsavedResults& r) {
             r.markOpened("Archived upload 12");
             // Opening with no text clears the one set by the open before it.
             r.markOpened();
         },
         false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so no case inherits the marks of the one before.
        UnsavedResults results;
        c.steps(results);
        EXPECT_EQ(results.mustAskBeforeDiscarding(), c.ask);
        EXPECT_EQ(results.originText(), c.origin);
    }
}

TEST(UnsavedResults, TheQuestionCountsTheUploadedResults)
{
    UnsavedResults results;
    results.markUploaded(100, "/dev/ttyUSB0", kUploadTime);
    EXPECT_EQ(results.discardQuestion(), "Discard the 100 uploaded results?");
    // A second upload on the same object replaces the count instead of adding to it, so the
    // question says 1 and not 101, with "result" in the singular.
    results.markUploaded(1, "/dev/ttyUSB0", kUploadTime);
    EXPECT_EQ(results.discardQuestion(), "Discard the 1 uploaded result?");
    // Queueing keeps the question and its count and adds a sentence about the waiting copy.
    results.markQueued();
    EXPECT_EQ(results.discardQuestion(),
              "Discard the 1 uploaded result? A copy waits in the local queue and goes into the archive when it can.");
}

}   // namespace
}   // namespace zepa
