// The structure-file library as a whole: its reading and writing front ends and format codes.
#pragma once

#include "structure_io/filetype.hpp"
#include "structure_io/read.hpp"
#include "structure_io/write.hpp"
