#include "job/JobProgress.h"

JobProgress::~JobProgress() = default;
