// Entry point of CorvaneMealPlanner.
#include "app/startup.h"

int main(int argc, char** argv) { return corvane::app::Main(argc, argv); }
