/* The console memory image of the game's static data: one output section,
   .qvstate, made of the named subsections .qvstate$<name> in the order of their
   names, each at the next byte its own alignment allows. The generated module
   data puts the main-memory block in .qvstate$mmm and every member of a module
   pack in .qvstate$pkNNN_MMMM, so each pack keeps its cartridge distances.
   The hosting rows' module data (hosting/units/unit_module.h) come last: the
   sections the compilers give those zero-filled template members, named for
   the symbols (ModuleDataUnit<...>::block, Module<...>::once).
   Added to the default script of every program (INSERT), after .data; made
   only of zero-filled (nobits) subsections, it takes no room in the file. */
SECTIONS
{
  .qvstate : ALIGN(4096)
  {
    vornax_qvstate_begin = .;
    KEEP(*(SORT_BY_NAME(.qvstate$*)))
    KEEP(*(SORT_BY_NAME(.bss._ZN14ModuleDataUnitI*)))
    KEEP(*(SORT_BY_NAME(.bss._ZN6ModuleI*)))
    vornax_qvstate_end = .;
  }
}
INSERT AFTER .data;
