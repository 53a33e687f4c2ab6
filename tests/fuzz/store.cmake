# Marker finding and literal substitution: never crashes, and every value bound as text reaches
# the statement as one literal that reads back as that value.
tw_add_fuzzer(store_literal SOURCES store_literal_fuzz.cpp LIBS tw_store)
