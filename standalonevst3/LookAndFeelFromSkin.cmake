# Writes OUT: a GUI description holding only the "lookandfeel" element of the
# skin SKIN, inside its "rootnode".
file(READ ${SKIN} skin)
string(FIND "${skin}" "<lookandfeel>" begin)
string(FIND "${skin}" "</lookandfeel>" end)
if(begin LESS 0 OR end LESS begin)
  message(FATAL_ERROR "${SKIN} holds no lookandfeel element")
endif()
math(EXPR length "${end} - ${begin} + 14")
string(SUBSTRING "${skin}" ${begin} ${length} element)
file(WRITE ${OUT} "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- Generated from the main skin at build time: its look-and-feel only. -->\n<rootnode>\n  ${element}\n</rootnode>\n")
