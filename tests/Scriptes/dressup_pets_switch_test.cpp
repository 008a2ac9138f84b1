#include "dressup_fixture.h"
