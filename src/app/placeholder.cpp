// The main window arrives here.
namespace {
[[maybe_unused]] int placeholder;
}
