# Fails when libndx4base.so exports a function that is not an entry point of
# the interface (NDX..., NDX_... or ndxCNET...), or misses one of the entry
# points listed in `required`.
execute_process(COMMAND nm -D --defined-only ${LIB} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(exported 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+ [TWDBR] (.+)$")
    set(name "${CMAKE_MATCH_1}")
    if(NOT name MATCHES "^(NDX|ndxCNET)")
      message(FATAL_ERROR "unexpected exported symbol: ${name}")
    endif()
    math(EXPR exported "${exported} + 1")
  endif()
endforeach()
set(required NDX_mergeIndex NDX_mergeIndexFinish NDXgetIndexInfo NDXverifyIndex NDXgetKeyInfo NDXkeyIteratorInit NDXkeyIteratorTerm
  NDXkeyIterator_HasMoreKeys NDXkeyIterator_GetNextKey NDXkeyIterator_SearchKeyString NDXkeyIterator_GetKeyString
  NDXkeyIterator_GetItemString NDXkeyIterator_GetItem
  NDXkeyIterator_GetDocumentCount NDXkeyIterator_GetHitCount NDXposIteratorInit NDXposIteratorTerm
  NDXposIterator_HasMorePoss NDXposIterator_GetNextPos NDXposIterator_GetDocumentNumber
  NDXposIterator_GetDocumentPosition)
foreach(name IN LISTS required)
  if(NOT symbols MATCHES " [TW] ${name}\n")
    message(FATAL_ERROR "entry point not exported: ${name}")
  endif()
endforeach()
if(exported EQUAL 0)
  message(FATAL_ERROR "no entry points exported from ${LIB}")
endif()
message(STATUS "${exported} entry points exported")
