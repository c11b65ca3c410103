/* A library with 4 MB of initialised, writable data: pages the process
   makes its own at the first write to each. */
unsigned char prefault_fixture_data[4 << 20] = {1};
