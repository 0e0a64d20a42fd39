# The time of one edit against the size of the text, log-log. Call with
# -e "dir='...'; out='...'; term='pngcairo'" where dir holds the
# edit-size-<kind>.dat files that bench/report.awk writes.
set terminal @term size 900,520 font ",10"
set output out
set title "Time of one edit against the size of a one-piece text"
set logscale x 2
set logscale y 10
set xrange [3000:90000000]
set xtics ("4 KiB" 4096, "16 KiB" 16384, "64 KiB" 65536, "256 KiB" 262144, "1 MiB" 1048576, \
           "4 MiB" 4194304, "16 MiB" 16777216, "64 MiB" 67108864)
set format y "%g"
set yrange [10:10000]
set xlabel "text size"
set ylabel "ns per edit"
set grid xtics ytics mytics
set key top left
plot sprintf("%s/edit-size-type.dat", dir) using 1:2 with linespoints pt 7 ps 0.6 title "typing a byte where the last one ended, every state kept", \
     sprintf("%s/edit-size-insert-anywhere.dat", dir) using 1:2 with linespoints pt 7 ps 0.6 title "inserting a byte anywhere", \
     sprintf("%s/edit-size-erase-anywhere.dat", dir) using 1:2 with linespoints pt 7 ps 0.6 title "erasing a byte anywhere"
