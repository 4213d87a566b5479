! Writes the three charge-model reports with the Fortran runtime's own edit descriptors, for the
! report tests. Reads from standard input (list-directed): the species count, then per species the
! atomic number, the symbol (quoted) and chi, kcn, eta, rad; the atom count, then per atom the
! species, cn and q; the number of energies and the energies; the gradient (3 per atom) and the
! virial (9, column by column); a flag: 1 writes the results with gradient and virial, 0 without.
program report_reference
  implicit none
  integer :: nid, nat, nen, i, k, s, full
  integer, allocatable :: z(:), sp(:)
  character(len=4), allocatable :: sym(:)
  real(8), allocatable :: chi(:), kcn(:), eta(:), rad(:), cn(:), q(:), energy(:), gradient(:, :)
  real(8) :: sigma(3, 3)
  character(len=*), parameter :: xyz = "xyz"

  read (*, *) nid
  allocate (z(nid), sym(nid), chi(nid), kcn(nid), eta(nid), rad(nid))
  do s = 1, nid
    read (*, *) z(s), sym(s), chi(s), kcn(s), eta(s), rad(s)
  end do
  read (*, *) nat
  allocate (sp(nat), cn(nat), q(nat), gradient(3, nat))
  do i = 1, nat
    read (*, *) sp(i), cn(i), q(i)
  end do
  read (*, *) nen
  allocate (energy(nen))
  read (*, *) energy
  read (*, *) gradient
  read (*, *) sigma
  read (*, *) full

  write (*, '(a,":")') "Charge model parameter"
  write (*, '(54("-"))')
  write (*, '(a4,5x,*(1x,a10))') "Z", "chi/Eh", "kcn/Eh", "eta/Eh", "rad/AA"
  write (*, '(54("-"))')
  do s = 1, nid
    write (*, '(i4,1x,a4,*(1x,f10.4))') z(s), sym(s), chi(s), kcn(s), &
      eta(s) + 0.7978845608028654d0/rad(s), rad(s)*0.5291773267937889d0
  end do
  write (*, '(54("-"))')
  write (*, '(a)')

  write (*, '(a,":")') "Electrostatic properties (in atomic units)"
  write (*, '(50("-"))')
  write (*, '(a6,1x,a4,5x,*(1x,a10))') "#", "Z", "CN", "q", "chi"
  write (*, '(50("-"))')
  do i = 1, nat
    s = sp(i)
    write (*, '(i6,1x,i4,1x,a4,*(1x,f10.4))') i, z(s), sym(s), cn(i), q(i), chi(s) - kcn(s)*sqrt(cn(i))
  end do
  write (*, '(50("-"))')
  write (*, '(a)')

  write (*, '(a,":",t25,es20.13,1x,a)') "Electrostatic energy", sum(energy), "Eh"
  write (*, '(a)')
  if (full == 1) then
    write (*, '(a,":",t25,es20.13,1x,a)') "Gradient norm", sqrt(sum(gradient**2)), "Eh/a0"
    write (*, '(50("-"))')
    write (*, '(a6,1x,a4,5x,*(1x,a10))') "#", "Z", "dE/dx", "dE/dy", "dE/dz"
    write (*, '(50("-"))')
    do i = 1, nat
      s = sp(i)
      write (*, '(i6,1x,i4,1x,a4,*(es11.3))') i, z(s), sym(s), (gradient(k, i), k = 1, 3)
    end do
    write (*, '(50("-"))')
    write (*, '(a)')
    write (*, '(a,":")') "Virial"
    write (*, '(50("-"))')
    write (*, '(a15,1x,*(1x,a10))') "component", "x", "y", "z"
    write (*, '(50("-"))')
    do k = 1, 3
      write (*, '(7x,a4,5x,*(es11.3))') xyz(k:k), sigma(:, k)
    end do
    write (*, '(50("-"))')
    write (*, '(a)')
  end if
  deallocate (z, sym, chi, kcn, eta, rad, sp, cn, q, gradient, energy)
end program report_reference
