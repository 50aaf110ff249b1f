# The parts of the show in the order its playlist plays them (the Linux and the web container).
set(ZORVEN_PLAYLIST_ORDER ANFANG.EXE TUNNEL6.EXE 3DENG5.EXE SMARTY3D.EXE OVERBLND.EXE
    LANDSCP.EXE FIRE7.EXE FILLENV1.EXE FAHNE.EXE)
