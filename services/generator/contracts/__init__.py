"""The contract generator: reading the descriptions into a model (reading), checking a
second description against it (checking), writing the C++ (writing_types, writing_units)."""
