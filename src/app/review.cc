#include "app/review.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <utility>

#include "app/batch.h"
#include "app/file_io.h"
#include "app/input_source.h"
#include "app/messages.h"
#include "app/output_file.h"
#include "app/review_png.h"
#include "app/review_script.h"
#include "app/review_view.h"

namespace edgecut {
namespace {

// The outline's colour, and the thumbnail frame's, are used nowhere else on
// the page, so that a look at the pixels can find them.
constexpr char kStyle[] =
    "body{margin:16px;font:14px/1.4 sans-serif;color:#222;background:#eee}\n"
    "h1{font-size:20px;margin:0 0 8px}\n"
    "a{color:#1a4fb0}\n"
    ".counts{border-collapse:collapse;margin:0 0 8px}\n"
    ".counts th{text-align:left;font-weight:normal;padding:1px 12px 1px 0}\n"
    ".counts td{text-align:right;font-weight:bold}\n"
    // However many, the list takes a few lines, so the cards show at once.
    "#check{display:flex;flex-wrap:wrap;gap:2px 14px;margin:0 0 12px;"
    "max-height:4.4em;overflow:auto}\n"
    ".flag{color:#d00000;font-weight:bold;margin-top:4px!important}\n"
    ".why{margin:2px 0 0;padding-left:16px;font-size:12px;color:#700000}\n"
    ".cards{display:flex;flex-wrap:wrap;gap:12px;align-items:flex-start}\n"
    ".card{background:#fff;border:1px solid #bbb;padding:8px;width:208px;"
    "overflow-wrap:anywhere}\n"
    ".card h2{font-size:13px;margin:6px 0 2px}\n"
    ".card p{margin:0;font-size:12px}\n"
    // The picture is transparent but for content, and lies above the box:
    // the outline, outside the box, and the dimming of what is cut show
    // through the background and never hide a content pixel. The padding
    // leaves room for the outline of a box that keeps the whole page.
    ".thumb{position:relative;overflow:hidden;border:1px solid #0000ff;"
    "padding:3px;background:#fff}\n"
    ".thumb img{display:block;position:relative;z-index:1}\n"
    ".box{position:absolute;outline:2px solid #ff00ff;"
    "box-shadow:0 0 0 2000px rgba(0,0,0,.3)}\n"
    ".none{color:#666}\n"
    ".card.corrected{outline:3px solid #0a8a2a}\n"
    ".open{margin-top:4px!important;font-weight:bold}\n"
    ".view{display:none}\n"
    ".view:target{display:block;position:fixed;inset:0;overflow:auto;"
    "background:#ddd;z-index:10;padding:12px 16px}\n"
    ".view .bar,.view .tools{margin:0 0 6px}\n"
    ".stage{position:relative;overflow:hidden;padding:4px;background:#fff;"
    "border:1px solid #0000ff;user-select:none;touch-action:none}\n"
    ".stage img{display:block;position:relative;z-index:1;"
    "image-rendering:pixelated}\n"
    ".edit{position:absolute;outline:2px solid #ff00ff;"
    "box-shadow:0 0 0 4000px rgba(0,0,0,.3)}\n"
    ".edge{position:absolute;z-index:2}\n"
    ".edge.left,.edge.right{cursor:ew-resize}\n"
    ".edge.top,.edge.bottom{cursor:ns-resize}\n"
    ".edge:hover{background:rgba(255,0,255,.25)}\n"
    ".box-text{font:14px monospace}\n"
    ".box-text.bad{background:#fdd}\n"
    ".hint{color:#555}\n"
    ".note{color:#0a6a20;font-weight:bold}\n"
    ".message{color:#a00000}\n";

constexpr std::size_t kSpoolBuffer = 1 << 20;

const std::string kCardEnd = "</section>\n";

constexpr std::uint64_t kPad = 3;  // the thumbnail's padding, in pixels

// The box in thumbnail pixels: every thumbnail pixel it touches.
struct Span {
  std::uint64_t start;
  std::uint64_t size;
};
// Rounds the start down and the end up, in 64 bits as the products can pass 32. From 103, size
// 300, page 1000 and thumb 200 give lo 20 and hi 81, a span of 61. page must not be zero.
Span scaled_span(std::uint32_t from, std::uint32_t size, std::uint32_t page,
                 std::uint32_t thumb) {
  const std::uint64_t lo = std::uint64_t{from} * thumb / page;
  std::uint64_t hi =
      (std::uint64_t{from} + size) * thumb / page +
      ((std::uint64_t{from} + size) * thumb % page != 0 ? 1u : 0u);
  // Rounding up already gives a nonempty box one pixel; the maximum matters for a size of zero,
  // the minimum for a box reaching past the page. from must not lie past page, as hi - lo is
  // unsigned.
  hi = std::min<std::uint64_t>(std::max(hi, lo + 1u), thumb);
  return {lo, hi - lo};
}

bool has_content(const FileRun& run) {
  return run.status.ok() && run.geometry.width != 0;
}

// The letter in front lets the id serve in a CSS selector too, where #1 would be invalid.
std::string card_id(std::size_t number) { return "p" + std::to_string(number); }

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The review must never replace an image or a page it was made of, nor the
// file standard input read as `-` came from.
bool names_a_job_file(const std::string& target, const std::vector<Job>& jobs) {
  struct stat review {};
  if (target == "-" || ::stat(target.c_str(), &review) != 0) return false;
  for (const Job& job : jobs) {
    struct stat in {};
    if (job.input == "-" && ::fstat(STDIN_FILENO, &in) == 0 &&
        same_file(in, review)) {
      return true;
    }
    for (const std::string* name : {&job.input, &job.output}) {
      struct stat st {};
      if (name->empty() || *name == "-") continue;
      if (::stat(name->c_str(), &st) == 0 && same_file(st, review)) {
        return true;
      }
    }
  }
  return false;
}

bool put(std::FILE* to, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), to) == text.size();
}

// The next n bytes of `from` onto `to`.
bool copy_bytes(std::FILE* from, std::FILE* to, std::uint64_t n) {
  char block[64 * 1024];
  while (n > 0) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof block));
    if (std::fread(block, 1, want, from) != want) return false;
    if (std::fwrite(block, 1, want, to) != want) return false;
    n -= want;
  }
  return true;
}

// Why a card is to be checked, in words, and the way to its larger view.
std::string reasons_html(const PageCheck& check, std::size_t number) {
  std::string out = "<p class=\"flag\">To check:</p><ul class=\"why\">";
  for (const std::string& r : check.reasons()) {
    out += "<li>" + html_text(r) + "</li>";
  }
  return out + "</ul><p class=\"open\"><a href=\"#v" + std::to_string(number) +
         "\">Larger view</a></p>";
}

}  // namespace

std::string html_text(const std::string& bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    switch (c) {
      case '&':
        out += "&amp;";
        ++i;
        continue;
      case '<':
        out += "&lt;";
        ++i;
        continue;
      case '>':
        out += "&gt;";
        ++i;
        continue;
      case '"':
        out += "&quot;";
        ++i;
        continue;
      case '\'':
        out += "&#39;";
        ++i;
        continue;
      default:
        break;
    }
    // The length of a well-formed UTF-8 sequence starting here, or 0.
    std::size_t n = 0;
    std::uint32_t code = 0;
    if (c >= 0x20 && c < 0x7F) {
      n = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
      code = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      code = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      code = c & 0x07u;
    }
    bool ok = n != 0 && i + n <= bytes.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      ok = (next & 0xC0u) == 0x80u;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not text.
    if (ok && n == 3) ok = code >= 0x800 && (code < 0xD800 || code > 0xDFFF);
    if (ok && n == 4) ok = code >= 0x10000 && code <= 0x10FFFF;
    if (!ok) {
      // Escaped as the lines escape them, so that two names that differ
      // only in such bytes look different (a control character as \n, any
      // other as \xff).
      if (c < 0x80) {
        out += shown_name(std::string(1, static_cast<char>(c)));
      } else {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15u];
      }
      ++i;
      continue;
    }
    out.append(bytes, i, n);
    i += n;
  }
  return out;
}

std::string review_card(std::size_t number, const std::string& input,
                        const FileRun& run) {
  const PageView& view = run.view;
  std::string card = "<section class=\"card\" id=\"" + card_id(number) + "\">";
  if (run.status.ok() && !view.png_base64.empty()) {
    card += "<div class=\"thumb\" style=\"width:" + px(view.thumb_width) +
            ";height:" + px(view.thumb_height) + "\">";
    const std::string image =
        "<img alt=\"\" width=\"" + std::to_string(view.thumb_width) +
        "\" height=\"" + std::to_string(view.thumb_height) +
        "\" src=\"data:image/png;base64," + view.png_base64 + "\">";
    if (has_content(run)) {
      const Geometry& g = run.geometry;
      const Span x =
          scaled_span(g.left, g.width, view.counted_width, view.thumb_width);
      const Span y =
          scaled_span(g.top, g.height, view.height, view.thumb_height);
      card += "<div class=\"box\" style=\"left:" + px(x.start + kPad) +
              ";top:" + px(y.start + kPad) + ";width:" + px(x.size) +
              ";height:" + px(y.size) + "\"></div>";
    }
    card += image + "</div>";
  }
  card += "<h2 class=\"name\">" + html_text(input) + "</h2>";
  if (!run.status.ok()) {
    card += "<p class=\"message\">" +
            html_text(page_prefix(run.status) + run.status.file_message()) +
            "</p>";
  } else {
    card += "<p class=\"size\">" + std::to_string(view.width) + " x " +
            std::to_string(view.height) + " pixels</p>";
    card += has_content(run) ? "<p class=\"geometry\">" +
                                   geometry_text(run.geometry) + "</p>"
                             : "<p class=\"geometry none\">no content</p>";
  }
  card += kCardEnd;
  return card;
}

Review::~Review() {
  if (spool != nullptr) std::fclose(spool);
}

void Review::start(const std::string& name, bool on_standard_output) {
  target = name;
  on_stdout = on_standard_output;
  const Status opened = open_spool(&spool);
  if (!opened.ok()) {
    spool_error = opened.error_number();
    spool_failed = true;
    return;
  }
  // A card is some kilobytes: write them a good many at a time, off the
  // path of the thread that the workers wait for.
  std::setvbuf(spool, nullptr, _IOFBF, kSpoolBuffer);
}

std::string px(std::uint64_t n) { return std::to_string(n) + "px"; }

std::string card_label(const std::string& input, std::uint32_t page) {
  return page == 0 ? input : input + "[" + std::to_string(page) + "]";
}

void Review::add(const std::vector<Job>& jobs, std::size_t job,
                 std::uint32_t page, const FileRun& run) {
  const std::string input = card_label(jobs[job].input, page);
  ++pages;
  PageCut cut;
  cut.dropped_near = run.status.ok() && run.view.dropped_near;
  cut.black = run.status.ok() && run.view.black;
  cut.cut = run.status.ok() && run.cut;
  // A box that keeps the whole page changes nothing, written or not.
  const Geometry& g = run.geometry;
  const bool whole = g.left == 0 && g.top == 0 && g.width >= run.image_width &&
                     g.height >= run.image_height;
  if (run.status.ok()) {
    // The larger view's page size too, with content or not.
    cut.width = run.view.counted_width;
    cut.height = run.view.height;
  }
  if (!run.status.ok()) {
    ++refused;
  } else if (has_content(run)) {
    if (whole) {
      ++unchanged;
    } else if (jobs[job].output.empty()) {
      ++found;
    } else {
      ++cropped;
    }
    cut.has_content = true;
    cut.box = run.geometry;
  } else {
    ++unchanged;
  }
  cuts.push_back(cut);
  const std::string card = review_card(pages, input, run);
  // The reasons go in just before the card's end.
  cards.push_back(
      Card{job, page, spooled + card.size() - kCardEnd.size(), cut.box});
  spooled += card.size();
  errno = 0;
  if (spool != nullptr && !put(spool, card)) {
    if (!spool_failed) spool_error = errno;
    spool_failed = true;
  }
}

Status Review::finish(const std::vector<Job>& jobs, const Settings& settings) {
  const auto failed = [this](Status why) {
    return std::move(why).about(target == "-" ? "standard output" : target);
  };
  const auto system_failure = [&failed](int error) {
    return failed(Status::system(StatusCode::kCannotWriteReview,
                                 error != 0 ? error : EIO));
  };
  // The output's own failure, as the review's.
  const auto output_failure = [&](const Status& s) {
    return s.error_number() != 0 || s.found().empty()
               ? system_failure(s.error_number())
               : failed(
                     Status::found(StatusCode::kCannotWriteReview, s.found()));
  };
  if (spool == nullptr) return system_failure(spool_error);
  if (spool_failed) {
    return spool_error != 0
               ? system_failure(spool_error)
               : failed(Status::found(StatusCode::kCannotWriteReview,
                                      "a page's picture was lost on the way"));
  }
  errno = 0;
  if (std::fflush(spool) != 0) return system_failure(errno);
  if (names_a_job_file(target, jobs)) {
    return failed(Status::found(
        StatusCode::kCannotWriteReview,
        "the review would be written over an input or an output of the run"));
  }
  const std::vector<PageCheck> checks = pages_to_check(cuts);
  std::string check_ids;
  std::string check_list;
  std::size_t to_check = 0;
  for (std::size_t i = 0; i < checks.size(); ++i) {
    if (!checks[i].flagged()) continue;
    ++to_check;
    const std::string id = card_id(i + 1);
    check_ids += (check_ids.empty() ? "#" : ",#") + id;
    const std::string name =
        i < cards.size() && cards[i].job < jobs.size()
            ? card_label(jobs[cards[i].job].input, cards[i].page)
            : id;
    check_list += "<a href=\"#" + id + "\">" + html_text(name) + "</a>\n";
  }

  std::string head =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n<title>edgecut review</title>\n<style>\n";
  head += kStyle;
  if (!check_ids.empty()) {
    // The cards to check stand out without a script.
    head += check_ids + "{border:3px solid #d00000}\n";
  }
  head +=
      "</style>\n</head>\n<body>\n<h1>edgecut review</h1>\n"
      "<table class=\"counts\">\n";
  // Only what happened: boxes found and not written are not crops, and a
  // box of the whole page leaves it as it was.
  struct Count {
    const char* text;
    const char* id;
    std::size_t n;
  };
  const Count counts[] = {
      {"pages", "pages", pages},       {"cropped", "cropped", cropped},
      {"boxes found", "found", found}, {"unchanged", "unchanged", unchanged},
      {"refused", "refused", refused}, {"to check", "to-check", to_check}};
  // Crops are written, or boxes found (-r, --json); never both.
  const bool writes = std::any_of(
      jobs.begin(), jobs.end(), [](const Job& j) { return !j.output.empty(); });
  for (const Count& c : counts) {
    if (c.id == counts[writes ? 2 : 1].id) continue;
    head += "<tr><th>" + std::string(c.text) + "</th><td id=\"count-" + c.id +
            "\">" + std::to_string(c.n) + "</td></tr>\n";
  }
  head += "</table>\n";
  head +=
      "<p class=\"savebar\"><button type=\"button\" class=\"save\" "
      "disabled>Save 0 corrections</button> Corrections are made on a page's "
      "larger view; saved, they are JSON Lines for --boxes.</p>\n";
  head +=
      check_list.empty()
          ? std::string("<p id=\"check-none\">Nothing to check.</p>\n")
          : "<nav id=\"check\"><b>To check:</b>\n" + check_list + "</nav>\n";
  head += "<main class=\"cards\">\n";

  OutputFile output;
  struct stat new_file {};
  new_file.st_mode = S_IFREG | 0666;  // a new page, as any new file
  const Status opened = output.open(target.c_str(), new_file);
  if (!opened.ok()) return output_failure(opened);
  std::FILE* out = output.stream();
  errno = 0;
  bool ok = put(out, head) && std::fseek(spool, 0, SEEK_SET) == 0;
  // The spool as it is, with each flagged card's reasons at its slot.
  std::uint64_t copied = 0;
  for (std::size_t i = 0; ok && i <= cards.size(); ++i) {
    const bool last = i == cards.size();
    if (!last && !checks[i].flagged()) continue;
    const std::uint64_t until = last ? spooled : cards[i].slot;
    ok = copy_bytes(spool, out, until - copied);
    copied = until;
    if (ok && !last) ok = put(out, reasons_html(checks[i], i + 1));
  }
  ok = ok && put(out, "</main>\n");
  // The larger views, each page read again after the run: a few at a time
  // on the run's threads (the letter pages: four views took 12 ms one
  // after another), written in the cards' order.
  std::vector<std::size_t> flagged;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (checks[i].flagged()) flagged.push_back(i);
  }
  constexpr std::size_t kViewsAtOnce = 16;
  std::vector<std::string> views(kViewsAtOnce);
  for (std::size_t from = 0; ok && from < flagged.size();
       from += kViewsAtOnce) {
    const std::size_t n = std::min(kViewsAtOnce, flagged.size() - from);
    for_each_index(
        n, settings.jobs,
        [&](std::size_t k) {
          const std::size_t i = flagged[from + k];
          ViewedPage viewed;
          viewed.input = jobs[cards[i].job].input;
          viewed.page = cards[i].page;
          viewed.box = cards[i].box;
          viewed.width = cuts[i].width;
          viewed.height = cuts[i].height;
          LargerView view;
          try {
            view = larger_view(viewed, settings);
          } catch (const std::bad_alloc&) {
            view = LargerView();
            view.absent = "No larger view: out of memory.";
          }
          views[k] = larger_view_html(
              i + 1, card_label(viewed.input, viewed.page), viewed, view);
        },
        kViewsAtOnce);
    for (std::size_t k = 0; ok && k < n; ++k) {
      ok = put(out, views[k]);
      std::string().swap(views[k]);
    }
  }
  ok =
      ok && put(out, std::string("<script>\n") + kReviewScript + "</script>\n");
  ok = ok && put(out, "</body>\n</html>\n");
  if (!ok) return system_failure(errno);
  // Leaving without commit() drops the partial file.
  const Status committed = output.commit();
  if (!committed.ok()) return output_failure(committed);
  return Status();
}

}  // namespace edgecut
