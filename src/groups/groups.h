#pragma once
// The group model: every operation on the group being edited (Cgrp).
#include "groups/chain_measures.h"
#include "groups/cut_order.h"
#include "groups/group_explode.h"
#include "groups/group_flatten.h"
#include "groups/group_host.h"
#include "groups/group_roller.h"
#include "groups/group_rows.h"
#include "groups/selection.h"
#include "groups/undo_stack.h"
