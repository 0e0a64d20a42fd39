# The cost of one "x" at a random cursor of a 64 MiB text against the number
# of scattered edits made before it, for the project and for the rope
# (copied per state), log-log. Call with -e "dir='...'; out='...';
# term='pngcairo'" where dir holds the edits-<impl>.dat files that
# bench/report.awk writes.
set terminal @term size 800,520 font ",10"
set output out
set termoption noenhanced
set title "Cost of one x at a random cursor of a 64 MiB text, against the edits made before"
set logscale y 10
set xrange [-5000:105000]
set xtics ("0" 0, "10k" 10000, "30k" 30000, "100k" 100000)
set format y "%g"
set xlabel "scattered edits made before (x at random cursors)"
set ylabel "ns per x"
set grid xtics ytics mytics
set key top left
set yrange [20:10000]
plot sprintf("%s/edits-project.dat", dir) using 1:2 with linespoints pt 7 ps 0.8 lc rgb "#1f77b4" title "project", \
     sprintf("%s/edits-rope.dat", dir) using 1:2 with linespoints pt 5 ps 0.8 lc rgb "#ff7f0e" title "__gnu_cxx::rope<char>"
