# cmake -D TMUX=<tmux> -D DRIVER=<pi-e2e> -D WORK=<working directory>
#       -D "COMMAND=<emulator>;<program>" -P console_wine.cmake
#
# The conversation as a user at a console sees it: runs COMMAND in a terminal
# (a detached tmux session), waits for the prompt, types the date with an
# ideographic space (U+3000) between year and month-day and presses Enter, then
# reads the rendered screen. Later runs, each once the one before has ended,
# type 14, Ctrl+Z, 15 and Enter; paste 10,000 digits; and paste a token with a
# character outside the BMP where the console's first read ends. (Two wine
# consoles of one prefix at the same time mix up their input, so the runs take
# turns.) The screen, not the raw bytes, is what counts: a console writes its
# text among cursor moves and redraws.

# A tmux server of this test's own, named for the build tree: a socket path in the
# tree could pass the 107 bytes a Unix socket's name may have.
string(SHA1 tree "${WORK}")
string(SUBSTRING "${tree}" 0 12 tree)
set(server pi-birthday-console-${tree})
# Run from inside tmux, the test must not talk to the user's server.
unset(ENV{TMUX})
# The prompt as every test states it: the driver's (tests/contract.h).
execute_process(COMMAND "${DRIVER}" --prompt OUTPUT_VARIABLE prompt RESULT_VARIABLE status)
string(STRIP "${prompt}" prompt)
if(NOT status EQUAL 0 OR prompt STREQUAL "")
  message(FATAL_ERROR "`${DRIVER} --prompt` gave no prompt (status ${status})")
endif()
# The whole screen rendered as text, one line per row.
# The functions work on the session named by `session`.
set(session pi)
function(read_screen out)
  execute_process(COMMAND "${TMUX}" -L "${server}" capture-pane -p -t ${session}
                  OUTPUT_VARIABLE screen ERROR_QUIET)
  set(${out} "${screen}" PARENT_SCOPE)
endfunction()

# How the program in the pane stands: "running", or how it ended, or that the
# console ended under it. The pane's shell writes the program's status to
# `status_file` once it has ended (as sh reports it: 128 + N for signal N):
# tmux's own pane_dead_status is no proof, since tmux marks the pane dead when
# the terminal closes and sometimes never learns the status (1 in 20 runs of
# `sh -c 'sleep 0.3'` here: dead, status and signal empty). A pane or a tmux
# server that ends with no status written is the console failing, not the
# program, and the state says how it ended, by tmux's pane_dead_status and
# pane_dead_signal where it knows them.
function(pane_state out)
  foreach(look before after)
    if(EXISTS "${status_file}")
      file(STRINGS "${status_file}" status LIMIT_COUNT 1)
      if(status MATCHES "^[0-9]+$" AND status GREATER 128)
        math(EXPR signal "${status} - 128")
        execute_process(COMMAND sh -c "kill -l \"$0\"" ${signal} OUTPUT_VARIABLE name
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
        set(${out} "the program was killed by signal ${signal} (SIG${name})" PARENT_SCOPE)
        return()
      elseif(status MATCHES "^[0-9]+$")
        set(${out} "the program exited with status ${status}" PARENT_SCOPE)
        return()
      endif()
    endif()
    if(look STREQUAL "after")
      break()
    endif()
    execute_process(
      COMMAND "${TMUX}" -L "${server}" display-message -p -t ${session}
              "#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}"
      OUTPUT_VARIABLE pane
      ERROR_VARIABLE error
      RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
    if(result STREQUAL "0" AND NOT pane MATCHES "^1:")
      set(${out} "running" PARENT_SCOPE)
      return()
    endif()
    # The shell writes the status just before it ends: look again.
  endforeach()
  if(NOT result STREQUAL "0")
    set(how "${error}")
  elseif(pane MATCHES "^1::([0-9]+)$")
    set(how "its shell was killed by signal ${CMAKE_MATCH_1}")
  elseif(pane MATCHES "^1:([0-9]+):")
    set(how "its shell exited with status ${CMAKE_MATCH_1}")
  else()
    set(how "the pane is dead, how tmux does not know")
  endif()
  set(${out} "the console failed, not the program, which left no status: ${how}" PARENT_SCOPE)
endfunction()

# Polls the screen every 0.2 s until it shows `text`; fails after `seconds`, or
# at once if the program or the console has ended before.
function(wait_for text seconds)
  math(EXPR tries "${seconds} * 5")
  foreach(try RANGE ${tries})
    read_screen(screen)
    string(FIND "${screen}" "${text}" at)
    if(at GREATER_EQUAL 0)
      return()
    endif()
    pane_state(state)
    if(NOT state STREQUAL "running")
      # What it wrote just before it ended counts.
      read_screen(screen)
      string(FIND "${screen}" "${text}" at)
      if(at GREATER_EQUAL 0)
        return()
      endif()
      stop_and_fail("\"${text}\" did not appear: ${state}")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 0.2)
  endforeach()
  stop_and_fail("\"${text}\" did not appear within ${seconds} s")
endfunction()

# Ends the server and removes its socket, which tmux leaves behind in its
# directory under /tmp.
function(kill_server)
  execute_process(COMMAND "${TMUX}" -L "${server}" kill-server ERROR_QUIET)
  if(socket)
    file(REMOVE "${socket}")
  endif()
endfunction()

function(stop_and_fail why)
  read_screen(screen)
  kill_server()
  message(FATAL_ERROR "${why}; the screen:\n${screen}")
endfunction()

file(MAKE_DIRECTORY "${WORK}")
# A session left by an interrupted run would stand in the way.
execute_process(COMMAND "${TMUX}" -L "${server}" kill-server OUTPUT_QUIET ERROR_QUIET)
# -u: the terminal is UTF-8 whatever the locale of the test run; the program's
# side gets a UTF-8 locale too, which wine's console follows when it converts
# between the terminal's bytes and the program's UTF-16.
#
# stty -icrnl: wine's console puts the terminal in raw mode only once it reads.
# Keys that arrive before that, on a loaded machine, pass through the terminal's
# cooked mode, which by default turns Enter's carriage return into a line feed
# that wine's line editor takes for a plain character, and the line never ends.
# Keeping the carriage return makes Enter mean Enter either way.
#
# stty susp undef: else the terminal turns Ctrl+Z into a stop signal for wine
# instead of passing it on to the console as U+001A.
#
# The shell stays to write the program's status to `status_file` (pane_state).
function(start)
  set(status_file "${WORK}/${session}.status")
  set(status_file "${status_file}" PARENT_SCOPE)
  file(REMOVE "${status_file}")
  execute_process(
    COMMAND "${TMUX}" -u -L "${server}" -f /dev/null new-session -d -s ${session} -x 80 -y 12 -c
            "${WORK}" env LANG=C.UTF-8 LC_ALL=C.UTF-8 sh -c
            "stty -icrnl susp undef || exit; \"$@\"; echo $? > ${session}.status" sh ${COMMAND}
    RESULT_VARIABLE result)
  if(NOT result STREQUAL "0")
    message(FATAL_ERROR "tmux cannot start a session: ${result}")
  endif()
  execute_process(COMMAND "${TMUX}" -L "${server}" display-message -p -t ${session} "#{socket_path}"
                  OUTPUT_VARIABLE socket OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(socket "${socket}" PARENT_SCOPE)
  # The session outlives the program for a little, so that the screen can still
  # be read once the answer is on it.
  execute_process(COMMAND "${TMUX}" -L "${server}" set-option -t ${session} remain-on-exit on)
endfunction()

# Then the pause, and the end with status 0, as from a pipe.
function(wait_for_end)
  foreach(try RANGE 300)
    pane_state(state)
    if(NOT state STREQUAL "running")
      break()
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 0.2)
  endforeach()
  if(NOT state STREQUAL "the program exited with status 0")
    stop_and_fail("no end with status 0 within 60 s of answering: ${state}")
  endif()
endfunction()

start()

wait_for("${prompt}" 60)
execute_process(COMMAND "${TMUX}" -L "${server}" send-keys -t pi -l "2000　0619")
execute_process(COMMAND "${TMUX}" -L "${server}" send-keys -t pi Enter)
wait_for("位置 599" 60)

read_screen(screen)
foreach(text "${prompt}" "2000 存在" "位置 599")
  string(FIND "${screen}" "${text}" at)
  if(at LESS 0)
    stop_and_fail("the screen does not show \"${text}\"")
  endif()
endforeach()

wait_for_end()

# Ctrl+Z ends the input where it stands, inside the line: the query is 14, where
# a Ctrl+Z passed over would make it 1415 and one kept in it a query not found.
set(session ctrl-z)
start()
wait_for("${prompt}" 60)
execute_process(COMMAND "${TMUX}" -L "${server}" send-keys -t ctrl-z -l "14")
execute_process(COMMAND "${TMUX}" -L "${server}" send-keys -t ctrl-z C-z)
execute_process(COMMAND "${TMUX}" -L "${server}" send-keys -t ctrl-z -l "15")
execute_process(COMMAND "${TMUX}" -L "${server}" send-keys -t ctrl-z Enter)
wait_for("位置 0" 60)
read_screen(ctrl_z_screen)
string(FIND "${ctrl_z_screen}" "14 存在" at)
if(at LESS 0)
  stop_and_fail("the screen does not show \"14 存在\"")
endif()
wait_for_end()

# Pastes the bytes of `file` as the keys of one line and presses Enter, once the
# console has put the terminal out of canonical mode: a canonical terminal keeps
# at most 4,095 bytes of a line and drops the rest.
function(paste_line file)
  execute_process(COMMAND "${TMUX}" -L "${server}" display-message -p -t ${session}
                          "#{pane_tty}" OUTPUT_VARIABLE tty OUTPUT_STRIP_TRAILING_WHITESPACE)
  foreach(try RANGE 300)
    execute_process(COMMAND stty -F "${tty}" -a OUTPUT_VARIABLE modes ERROR_QUIET)
    if(modes MATCHES "-icanon")
      break()
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 0.2)
  endforeach()
  if(NOT modes MATCHES "-icanon")
    stop_and_fail("the console never left canonical mode")
  endif()
  execute_process(COMMAND "${TMUX}" -L "${server}" load-buffer -b ${session} "${file}")
  execute_process(COMMAND "${TMUX}" -L "${server}" paste-buffer -d -b ${session} -t ${session})
  execute_process(COMMAND "${TMUX}" -L "${server}" send-keys -t ${session} Enter)
endfunction()

# The pane's rows since it started, as one string: the screen wraps a long line
# at 80 columns, and wine's console draws it row by row, so tmux cannot join the
# rows itself.
function(read_history out)
  execute_process(COMMAND "${TMUX}" -L "${server}" capture-pane -p -J -S - -t ${session}
                  OUTPUT_VARIABLE history ERROR_QUIET)
  string(REPLACE "\n" "" history "${history}")
  set(${out} "${history}" PARENT_SCOPE)
endfunction()

# 10,000 digits of pi from offset 1234, where they first occur (no string of
# that length occurs twice in the digits). The console hands the line over in
# reads of 8,191 units (ReadConsoleUnits), and the answer's first line, 10,007
# bytes, goes out in pieces of at most 8,192 (WriteConsoleUnits): the answer
# must be the digits exactly, then their offset.
set(long_token_file "${CMAKE_CURRENT_LIST_DIR}/pi_digits_from_1234.txt")
file(READ "${long_token_file}" long_token)
set(session long)
start()
wait_for("${prompt}" 60)
paste_line("${long_token_file}")
wait_for("位置 1234" 60)
read_screen(long_screen)
if(NOT long_screen MATCHES "(^|\n)位置 1234\n")
  stop_and_fail("the screen does not show \"位置 1234\" as a line")
endif()
read_history(long_history)
string(FIND "${long_history}" "${long_token} 存在位置 1234" at)
if(at LESS 0)
  stop_and_fail("the screen does not show the 10,000 digits, \"存在\" and \"位置 1234\"")
endif()
wait_for_end()

# A character outside the BMP, U+1F382, two UTF-16 units, where the first read
# of 8,191 units ends: its high half ends that read, and the one more unit read
# for its low half is already waiting. Before it are 8,190 digits that occur;
# with it the token occurs nowhere, so reading stops there and the answer is
# 不存在. The answer would be the same for two U+FFFD, or for a read cut
# anywhere else: no answer shows the bytes of a token that is not found, and one
# that is found is digits. console_units_test.cpp holds the reads' sizes, the
# follow-up and the conversion; this run proves that the follow-up read of the
# real console neither waits nor overruns, and that the program answers and
# ends.
set(split_token_file "${WORK}/split_token.txt")
string(SUBSTRING "${long_token}" 0 8190 split_token)
file(WRITE "${split_token_file}" "${split_token}🎂0619")
set(session split)
start()
wait_for("${prompt}" 60)
paste_line("${split_token_file}")
wait_for("不存在" 60)
wait_for_end()

message(STATUS "with Ctrl+Z, the console showed:\n${ctrl_z_screen}")
message(STATUS "with 10,000 digits, the console ended with:\n${long_screen}")
kill_server()
message(STATUS "the console showed:\n${screen}")
