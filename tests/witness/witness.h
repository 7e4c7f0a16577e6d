// An independent check of ferrow-explain's witnesses: it reads the input
// by itself, walks the segments cell by cell, and asks of each witness only
// what a person would check by hand.
#pragma once

#include <optional>
#include <string>

#include "explanation.h"

// What is wrong with the explanation e of input, or nothing. Witnesses on
// segments longer than a million cells are not walked.
std::optional<std::string> check_witness(const std::string& input, const ferrow::explain::explanation& e);
