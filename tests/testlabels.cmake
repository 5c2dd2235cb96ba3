# Read by ctest right after the tests of each test binary are discovered, with their names in
# quillora_unit_tests or quillora_desktop_tests. Labels, for `ctest -L`:
#   unit      fast, in-process (`ctest -L unit` runs this set alone)
#   desktop   the real editor on a private X display with a window manager (test_desktop)
#   external  needs a program besides ours: LibreOffice, ibus, weston
#   slow      takes more than about ten seconds
# A test takes its binary's label unless it is named below.

# The labels of a test not like the rest of its binary, and its cost: ctest starts the costliest
# first, so that the longest test does not run alone at the end.
function(quillora_own_labels test labels cost)
  set(l "")
  set(c "")
  if(test MATCHES "^RtfLibreOffice\\.")
    set(l external slow)
  elseif(test MATCHES "^(PictureTest\\.LargeBitmapsLoadOrAreRefusedAsTooLarge|BigDocuments\\..*)$")
    set(l slow)
  elseif(test MATCHES "^RichEditLayout\\.(TheViewStaysStill|WhatTheViewShows|InputDuringTheLayout|LaysOutWhatIsShownFirst)")
    # The layout of thousands of pages, sampled as it runs.
    set(l slow)
  elseif(test MATCHES "^Printing\\.")
    # Reads the printed files back with poppler's tools.
    set(l external)
  elseif(test MATCHES "^EditorOnDesktop\\.Wayland")
    set(l desktop external)
  elseif(test MATCHES "^EditorOnDesktop\\.OpeningAndClosingEightTimesLeavesTheBoundsAlone$")
    set(l desktop slow)
  elseif(test MATCHES "^InputMethod\\.")
    # Types for over a minute, then waits for the saver's idle minute.
    set(l desktop external slow)
    set(c 1000)
  elseif(test MATCHES "^InputMethodOwnWindow\\.")
    # Types for over a minute, then waits for the saver's idle minute twice.
    set(l desktop external slow)
    set(c 1000)
    set_tests_properties("${test}" PROPERTIES TIMEOUT 600)
  elseif(test MATCHES "^Mozc\\.")
    set(l desktop external slow)
  endif()
  set(${labels} "${l}" PARENT_SCOPE)
  set(${cost} "${c}" PARENT_SCOPE)
endfunction()

foreach(label IN ITEMS unit desktop)
  foreach(test IN LISTS quillora_${label}_tests)
    quillora_own_labels("${test}" labels cost)
    if(NOT labels)
      set(labels ${label})
    endif()
    set_tests_properties("${test}" PROPERTIES LABELS "${labels}")
    if(cost)
      set_tests_properties("${test}" PROPERTIES COST ${cost})
    endif()
  endforeach()
  unset(quillora_${label}_tests)
endforeach()
