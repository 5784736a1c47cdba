/*
 * Holds each thread's exact-only flag; it starts false, permitting quick tests.
 */
#include "toolpath/exact_path.h"

namespace morv::exact_path_detail {

constinit thread_local bool exactOnly = false;

}  // namespace morv::exact_path_detail
