#include "scene.h"
namespace ferrow::explain {
void write_html(std::ostream&, const scene&) {}
}
