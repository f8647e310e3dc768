// Test fixture: a web-view library that exports only webview_create.
extern "C" void* webview_create(int, void*) { return nullptr; }
