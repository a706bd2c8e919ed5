#ifndef EDGECUT_APP_REVIEW_SCRIPT_H_
#define EDGECUT_APP_REVIEW_SCRIPT_H_

namespace edgecut {

// The review page's one script, inline: on each larger view, the box's
// edges move by dragging, or the box is typed as WxH+X+Y, and is drawn at
// once; Save downloads every correction made in the page as JSON Lines in
// --json's form (file or file_base64, page for a DCX file's, left, top,
// width, height), one line a corrected page. It needs nothing from outside
// the page.
extern const char kReviewScript[];

}  // namespace edgecut

#endif  // EDGECUT_APP_REVIEW_SCRIPT_H_
