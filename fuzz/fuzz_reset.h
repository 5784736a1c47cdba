#pragma once
// Every fuzz input starts from the program's one reset of shared state, with
// error reports thrown away and trace files kept in the temporary folder.
namespace morv::fuzz {

void StartInput();

}  // namespace morv::fuzz
